import type { DatabaseHandle } from '@/database';
import type { DraftProseSnapshot, EditorV2Draft, EditorV2Recovery } from '@/editor/drafts';
import type { DocumentRecord, ManuscriptSnapshot } from '@/records';
import type { ContentStoreContext } from './contentStoreContext';
import { getEditorV2Draft, saveEditorV2Draft } from './editorDrafts';
import { clearEditorV2Recovery, listEditorV2Recoveries, writeEditorV2Recovery } from './editorRecoveries';
import { type ManuscriptArchiveResult, archiveManuscript, listManuscriptSnapshots } from './manuscriptArchive';

/**
 * The repository every screen reads and writes the library through: each write changes the content
 * tables and writes the matching pending sync record in one transaction. Serves one replica and one device.
 */
export class SqliteContentStore {
  /** The database, replica and device every operation works with. */
  protected readonly context: ContentStoreContext;

  constructor(database: DatabaseHandle, replicaKey: string, deviceId: string) {
    this.context = { database, replicaKey, deviceId };
  }

  // ---- Library: books, documents, trash, search, bookmarks, preferences, attachments, snapshots ----

  // ---- Editor drafts, recovery copies and manuscript versions ----

  /** The document's stored draft, checked (its original still matching its hash), or undefined. */
  getEditorV2Draft(documentId: string): Promise<EditorV2Draft | undefined> {
    return getEditorV2Draft(this.context, documentId);
  }

  /** Saves the editor's draft over the expected revision; see `saveEditorV2Draft` in editorDrafts.ts. */
  saveEditorV2Draft(
    draft: EditorV2Draft,
    expectedRevision: number | null,
    publishedDocument?: DocumentRecord,
    expectedUpdatedAt?: string,
    originalDocument?: DocumentRecord,
  ): Promise<void> {
    return saveEditorV2Draft(this.context, draft, expectedRevision, publishedDocument, expectedUpdatedAt, originalDocument);
  }

  /** This replica's recovery copies of the document, newest first. */
  listEditorV2Recoveries(documentId: string): Promise<EditorV2Recovery[]> {
    return listEditorV2Recoveries(this.context, documentId);
  }

  /** Keeps one editing session's unsaved state beside the document's draft. */
  writeEditorV2Recovery(recovery: EditorV2Recovery): Promise<void> {
    return writeEditorV2Recovery(this.context, recovery);
  }

  /** Removes one session's recovery copy with its image references. */
  clearEditorV2Recovery(documentId: string, sessionId: string): Promise<void> {
    return clearEditorV2Recovery(this.context, documentId, sessionId);
  }

  /** The document's archived versions, highest stage and newest first; empty when it cannot be opened. */
  listManuscriptSnapshots(documentId: string): Promise<ManuscriptSnapshot[]> {
    return listManuscriptSnapshots(this.context, documentId);
  }

  /** Archives the current text as a version and moves the document to its next stage, restoring a version when given. */
  archiveManuscript(document: DocumentRecord, snapshotId?: string, prose?: DraftProseSnapshot): Promise<ManuscriptArchiveResult> {
    return archiveManuscript(this.context, document, snapshotId, prose);
  }
}
