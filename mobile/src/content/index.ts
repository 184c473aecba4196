// The content store: the library's repository over the local database and its sync records.
export { SqliteContentStore } from './SqliteContentStore';
export type { ContentStoreContext } from './contentStoreContext';
export { buildRecordEnvelope, isEditorRecord, readContentRecord, writeContentRecord, writeRecord } from './recordWrite';
export type { RecordInput } from './recordWrite';
export { hasAttachmentBytes, hasLiveBookRow, writeDocument } from './documentWrite';
export type { WrittenDocument } from './documentWrite';
export { documentVersion, readLiveDocumentVersion } from './documentVersion';
