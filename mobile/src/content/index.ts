// The content store: the library's repository over the local database and its sync records.
export { SqliteContentStore } from './SqliteContentStore';
export type { ContentStoreContext } from './contentStoreContext';
export { buildRecordEnvelope, isEditorRecord, readContentRecord, writeContentRecord, writeRecord } from './recordWrite';
export type { RecordInput } from './recordWrite';
export { hasAttachmentBytes, hasLiveBookRow, writeDocument } from './documentWrite';
export type { WrittenDocument } from './documentWrite';
export { documentVersion, readLiveDocumentVersion } from './documentVersion';
// `getContentStore` has its own module (content/getContentStore): it brings in the identity services.
export { createContentStoreFactory, createSqliteContentStore } from './createSqliteContentStore';
export type { ContentStoreFactory } from './createSqliteContentStore';
export { observeWrites, reportStorageFailure } from './observeWrites';
export type { WriteFailureReporter } from './observeWrites';
export { LOCAL_CONTENT_WRITES, observeLocalContentRepository } from './observeLocalContentRepository';
export type { LocalContentChange, LocalContentWrite } from './observeLocalContentRepository';
export { LocalContentProvider, createLocalContent, useLocalContent } from './LocalContentProvider';
export type { LocalContent, LocalContentListener } from './LocalContentProvider';
