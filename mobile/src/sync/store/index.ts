// The local sync record store: envelopes, stored rows, projection into the content tables and the prose records.
export * from './syncEntity';
export * from './syncHashes';
export { jsonBytes, jsonParameter, jsonText, rememberJsonText, sameJsonText } from './jsonText';
export { decodeSyncRow, pendingOver, readSyncRecord, writeSyncRecord } from './syncRow';
export type { SyncRecordState } from './syncRow';
export { editorV2References, persistEditorV2Draft, readEditorV2Draft } from './editorDraftStorage';
// A snapshot's references belong to the drafts module; offered here too beside a draft's.
export { proseSnapshotReferences } from '@/editor/drafts';
export * from './proseCompatibility';
export { projectSyncRecord } from './projection';
export { recoverDeletedBooks } from './deletedBookRecovery';
export { mergePreferencesRecords } from './preferencesMerge';
export { readPreferencesRow, writePreferencesRow } from './preferencesRow';
export { BLOB_HASH_MISMATCH_MESSAGE, SqliteLocalSyncStore } from './SqliteLocalSyncStore';
export { createSqliteLocalSyncStore } from './createSqliteLocalSyncStore';
export {
  hasLiveBookRow, insertDocumentAttachments, replaceDocumentAttachments, writeLiveDocumentRows, writeMirrorBlock,
} from './documentRows';
export type { MirrorBlockTimes } from './documentRows';
