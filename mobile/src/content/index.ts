// The content store: the library's repository over the local database and its sync records.
export { SqliteContentStore } from './SqliteContentStore';
export { OPEN_DOCUMENT_BUDGET, OPEN_DOCUMENT_LIMIT, OpenDocumentCache, createOpenDocuments, documentCost } from './openDocumentCache';
export type { DocumentLoad, OpenDocuments } from './openDocumentCache';
export { getDocument } from './documents';
export { readBook } from './books';
export { readDocuments } from './snapshot';
export type { ContentSnapshot, DocumentFilter, DocumentSummary, SnapshotOptions } from './snapshot';
export type { BookActivity, DocumentPage, DocumentQuery, DocumentTime } from './documentLists';
export type { TrashItem } from './trash';
export type { SearchHit } from './search';
export type { BookmarkCandidate } from './bookmarks';
export type { PreferenceEdit, UserPreferences } from './preferences';
export type { CleanupCandidate } from './attachments';
export type { ContentStoreContext } from './contentStoreContext';
export { buildRecordEnvelope, isEditorRecord, readContentRecord, writeContentRecord, writeRecord } from './recordWrite';
export type { RecordInput } from './recordWrite';
export { hasAttachmentBytes, writeDocument } from './documentWrite';
export type { WrittenDocument } from './documentWrite';
export { documentVersion, readLiveDocumentVersion } from './documentVersion';
// `getContentStore` has its own module (content/getContentStore): it brings in the identity services.
export { createContentStoreFactory, createSqliteContentStore } from './createSqliteContentStore';
export type { ContentStoreFactory } from './createSqliteContentStore';
export { observeWrites, reportStorageFailure } from './observeWrites';
export type { WriteFailureReporter } from './observeWrites';
export { LOCAL_CONTENT_WRITES, observeLocalContentRepository } from './observeLocalContentRepository';
export type { LocalContentChange, LocalContentWrite } from './observeLocalContentRepository';
export { LocalContentProvider, createLocalContent, useLocalContent, useOptionalLocalContent } from './LocalContentProvider';
export type { LocalContent, LocalContentListener } from './LocalContentProvider';
