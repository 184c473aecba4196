import type { DatabaseHandle, RecoveryJournal } from '@/database';
import type { DraftProseSnapshot, EditorV2Draft, EditorV2Recovery, EditorV2RecoveryCopy } from '@/editor/drafts';
import type { Attachment, Book, ChapterPlan, DocumentRecord, ManuscriptSnapshot } from '@/records';
import {
  deleteStagedAttachment,
  discardUnreferencedAttachment,
  getAttachmentContent,
  hasAttachmentContent,
  listAttachmentCleanupCandidates,
  listAttachmentHashesForCloudSwitch,
  saveAttachment,
  type CleanupCandidate,
} from './attachments';
import { type BookmarkCandidate, listParagraphBookmarkCandidates } from './bookmarks';
import { listBooks, readBook, saveBook, saveChapterPlan } from './books';
import type { ContentStoreContext } from './contentStoreContext';
import { deleteBook, deleteDocument } from './deletion';
import {
  type BookActivity,
  type DocumentPage,
  type DocumentQuery,
  type DocumentTime,
  countDocuments,
  listBookActivity,
  listDocumentIds,
  listDocumentPage,
  listDocumentTimes,
} from './documentLists';
import { type DocumentChange, getDocument, moveDocument, saveDocument, saveDocumentChange } from './documents';
import { getEditorV2Draft, saveEditorV2Draft } from './editorDrafts';
import { clearEditorV2Recovery, listEditorV2Recoveries, writeEditorV2Recovery } from './editorRecoveries';
import { type ManuscriptArchiveResult, archiveManuscript, listManuscriptSnapshots } from './manuscriptArchive';
import { type OpenDocuments, createOpenDocuments } from './openDocumentCache';
import { type PreferenceEdit, type UserPreferences, getUserPreferences, saveUserPreferences } from './preferences';
import { type SearchHit, searchDocuments } from './search';
import { type ContentSnapshot, type DocumentSummary, type SnapshotOptions, getSnapshot, listDocumentSummaries } from './snapshot';
import {
  type TrashItem,
  extendTrashRetention,
  listTrash,
  purgeExpiredTrash,
  restoreBook,
  restoreDocument,
} from './trash';

/**
 * The repository every screen reads and writes the library through: each write changes the content
 * tables and writes the matching pending sync record in one transaction. Serves one replica and one device.
 */
export class SqliteContentStore {
  /** The database, replica and device every operation works with. */
  protected readonly context: ContentStoreContext;

  /** `journal`: where the editor's recovery records go; without one, into the database. */
  constructor(database: DatabaseHandle, replicaKey: string, deviceId: string, journal: RecoveryJournal | null = null) {
    this.context = { database: this.endingSharedReads(database), replicaKey, deviceId, journal };
  }

  // Reads that several screens ask for at once while the library settles (the books, their counts, the
  // preferences, the trash): a call made while the same read is in flight, and no write has begun since, is
  // answered by it. The database answers in order, so that answer holds every write finished before the call.
  private readonly sharedReads = new Map<string, Promise<unknown>>();

  private sharedRead<T>(name: string, read: () => Promise<T>): Promise<T> {
    const running = this.sharedReads.get(name);
    if (running !== undefined) return running as Promise<T>;
    const answer: Promise<T> = read().finally(() => {
      if (this.sharedReads.get(name) === answer) this.sharedReads.delete(name);
    });
    this.sharedReads.set(name, answer);
    return answer;
  }

  // The handle the operations use: a statement or transaction that may write ends the sharing of the reads
  // in flight, so that no call made after it is answered by a read sent before it.
  private endingSharedReads(database: DatabaseHandle): DatabaseHandle {
    const end = () => this.sharedReads.clear();
    return {
      runAsync: (sql, parameters) => {
        end();
        return database.runAsync(sql, parameters);
      },
      execAsync: (sql) => {
        end();
        return database.execAsync(sql);
      },
      withExclusiveTransactionAsync: (task) => {
        end();
        return database.withExclusiveTransactionAsync(task);
      },
      getFirstAsync: (sql, parameters) => database.getFirstAsync(sql, parameters),
      getAllAsync: (sql, parameters) => database.getAllAsync(sql, parameters),
    };
  }

  // ---- Library: books, documents, trash, search, bookmarks, preferences, attachments, snapshots ----

  /** The open-document cache and the document loads in flight; they live as long as the store. */
  protected readonly openDocuments: OpenDocuments = createOpenDocuments();

  /** A live book whose record in this replica is live. */
  getBook(bookId: string): Promise<Book | undefined> {
    return readBook(this.context.database, this.context, bookId);
  }

  /** Every live book, newest first. */
  listBooks(): Promise<Book[]> {
    return this.sharedRead('books', () => listBooks(this.context.database, this.context));
  }

  /** Saves a book; a stored chapter plan is kept. */
  saveBook(book: Book): Promise<void> {
    return saveBook(this.context, book);
  }

  /** Replaces a live book's chapter plan. */
  saveChapterPlan(bookId: string, plan: ChapterPlan): Promise<void> {
    return saveChapterPlan(this.context, bookId, plan);
  }

  /** The documents as list summaries: all of them, or one book's. */
  listDocumentSummaries(bookId?: string): Promise<DocumentSummary[]> {
    return listDocumentSummaries(this.context, bookId);
  }

  /** For every book holding live documents, how many it holds and the newest one's time (read by index). */
  listBookActivity(): Promise<BookActivity[]> {
    return this.sharedRead('book-activity', () => listBookActivity(this.context));
  }

  /** One page of a library list as summaries, newest first, read by index. */
  listDocumentPage(query: DocumentQuery, page: DocumentPage): Promise<DocumentSummary[]> {
    return listDocumentPage(this.context, query, page);
  }

  /** How many documents a library list covers (read by index). */
  countDocuments(query: DocumentQuery): Promise<number> {
    return countDocuments(this.context, query);
  }

  /** The book and time of each document a library list covers (read by index). */
  listDocumentTimes(query: DocumentQuery): Promise<DocumentTime[]> {
    return listDocumentTimes(this.context, query);
  }

  /** The ids of a library list's documents, newest first: all, or one page (read by index). */
  listDocumentIds(query: DocumentQuery, page?: DocumentPage): Promise<string[]> {
    return listDocumentIds(this.context, query, page);
  }

  /** Opens a live document of a live book, from the cache when its version still matches. */
  getDocument(documentId: string): Promise<DocumentRecord | undefined> {
    return getDocument(this.context, this.openDocuments, documentId);
  }

  /** Saves a document written outside the editor. */
  saveDocument(document: DocumentRecord): Promise<void> {
    return saveDocument(this.context, this.openDocuments, document);
  }

  /** Writes what `change` makes of the stored document, reading and writing in one transaction. */
  saveDocumentChange(documentId: string, change: DocumentChange): Promise<DocumentRecord> {
    return saveDocumentChange(this.context, this.openDocuments, documentId, change);
  }

  /** Moves a document into another book. */
  moveDocument(documentId: string, targetBookId: string, time?: string): Promise<void> {
    return moveDocument(this.context, documentId, targetBookId, time);
  }

  /** Moves a document to the trash. */
  deleteDocument(documentId: string, time?: string, retentionDays?: number): Promise<void> {
    return deleteDocument(this.context, documentId, time, retentionDays);
  }

  /** Moves a book and its live documents to the trash. */
  deleteBook(bookId: string, time?: string, retentionDays?: number): Promise<void> {
    return deleteBook(this.context, bookId, time, retentionDays);
  }

  /** The trashed books (with their documents) and documents, newest deletion first. */
  listTrash(): Promise<TrashItem[]> {
    return this.sharedRead('trash', () => listTrash(this.context));
  }

  /** Brings a trashed document of a live book back. */
  restoreDocument(documentId: string): Promise<void> {
    return restoreDocument(this.context, this.openDocuments, documentId);
  }

  /** Brings a trashed book and all its trashed documents back. */
  restoreBook(bookId: string): Promise<void> {
    return restoreBook(this.context, bookId);
  }

  /** Removes trashed rows whose purge time has come by the cut-off. */
  purgeExpiredTrash(cutoff: string): Promise<void> {
    return purgeExpiredTrash(this.context, cutoff);
  }

  /** Keeps every trashed item at least `days` from now. */
  extendTrashRetention(days: number, now?: string): Promise<void> {
    return extendTrashRetention(this.context, days, now);
  }

  /** Books and documents containing the query, newest first. */
  searchDocuments(query: string, limit?: number): Promise<SearchHit[]> {
    return searchDocuments(this.context, query, limit);
  }

  /** Bookmarked and checked paragraphs outside the excluded books. */
  listParagraphBookmarkCandidates(excludedBookIds: readonly string[]): Promise<BookmarkCandidate[]> {
    return listParagraphBookmarkCandidates(this.context, excludedBookIds);
  }

  /** The synchronised settings. */
  getUserPreferences(): Promise<UserPreferences> {
    return this.sharedRead('preferences', () => getUserPreferences(this.context));
  }

  /** Applies an edit to the synchronised settings. */
  saveUserPreferences(edit: PreferenceEdit): Promise<void> {
    return saveUserPreferences(this.context, edit);
  }

  /** Stores image bytes and their record. */
  saveAttachment(bytes: Uint8Array, mimeType: string, time?: string): Promise<Attachment> {
    return saveAttachment(this.context, bytes, mimeType, time);
  }

  /** True when the image's bytes are stored. */
  hasAttachmentContent(contentHash: string): Promise<boolean> {
    return hasAttachmentContent(this.context, contentHash);
  }

  /** The image's bytes and type, when stored. */
  getAttachmentContent(contentHash: string): Promise<{ bytes: Uint8Array; mimeType: string } | undefined> {
    return getAttachmentContent(this.context, contentHash);
  }

  /** Discards an image nothing refers to. */
  discardUnreferencedAttachment(contentHash: string, time?: string): Promise<void> {
    return discardUnreferencedAttachment(this.context, contentHash, time);
  }

  /** Staged images that are no longer needed by the cut-off. */
  listAttachmentCleanupCandidates(cutoff: string): Promise<CleanupCandidate[]> {
    return listAttachmentCleanupCandidates(this.context, cutoff);
  }

  /** Deletes an unreferenced staged image. */
  deleteStagedAttachment(contentHash: string): Promise<void> {
    return deleteStagedAttachment(this.context, contentHash);
  }

  /** Every image hash a switch of cloud carries over. */
  listAttachmentHashesForCloudSwitch(): Promise<string[]> {
    return listAttachmentHashesForCloudSwitch(this.context);
  }

  /** Books, documents and stored images in one read. */
  getSnapshot(options?: SnapshotOptions): Promise<ContentSnapshot> {
    return getSnapshot(this.context, options);
  }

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

  /** Keeps one editing session's unsaved state; `sequence` orders the copies of one session. See editorRecoveries.ts. */
  writeEditorV2Recovery(recovery: EditorV2Recovery | EditorV2RecoveryCopy, sequence?: number): Promise<void> {
    return writeEditorV2Recovery(this.context, recovery, sequence);
  }

  /** Removes one session's recovery copy with its image references; with `through`, only one no newer than that sequence. */
  clearEditorV2Recovery(documentId: string, sessionId: string, through?: number): Promise<void> {
    return clearEditorV2Recovery(this.context, documentId, sessionId, through);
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
