import type { TransactionHandle } from '@/database';
import { type EditorV2Draft, assertEditorV2Draft } from '@/editor/drafts';
import { type DocumentRecord, documentPayload, movedBookPayload } from '@/records';
import { check, isRecord } from '@/records/checks';
import { type StoredSyncRecord, SYNC_KINDS, type SyncEntity, readEditorV2Draft } from '@/sync/store';
import { readBook } from './books';
import type { ContentStoreContext } from './contentStoreContext';
import { readLiveDocumentVersion } from './documentVersion';
import { writeDocument } from './documentWrite';
import type { OpenDocuments } from './openDocumentCache';
import { buildRecordEnvelope, isEditorRecord, readContentRecord, writeRecord } from './recordWrite';
import { readDocuments } from './snapshot';
import { currentTime, isoTime } from './storeTimes';

/**
 * Opens a live document of a live book. One small query decides: a cached copy of the same version is
 * answered without reading the body, and calls for a version already being loaded share that load. The
 * document answered is the cache's frozen copy, shared by every caller.
 */
export async function getDocument(
  context: ContentStoreContext,
  open: OpenDocuments,
  documentId: string,
): Promise<DocumentRecord | undefined> {
  const version = await readLiveDocumentVersion(context.database, context, documentId);
  if (version === undefined) {
    open.cache.delete(documentId);
    return undefined;
  }
  const cached = open.cache.get(documentId, version);
  if (cached !== undefined) return cached;
  const inFlight = open.loads.get(documentId);
  if (inFlight !== undefined && inFlight.version === version) return inFlight.promise;

  // The row, its record and its images are read in one transaction, so a save that lands meanwhile can
  // neither mix two versions into one document nor have it cached under a version it is not.
  const promise = context.database.withExclusiveTransactionAsync(async (transaction) => {
    const loaded = await readLiveDocumentVersion(transaction, context, documentId);
    const [document] = loaded === undefined ? [] : await readDocuments(transaction, context, { documentId });
    return { loaded, document };
  }).then(({ loaded, document }) => {
    if (loaded === undefined || document === undefined) {
      open.cache.delete(documentId);
      return undefined;
    }
    return open.cache.set(documentId, loaded, document);
  });
  const load = { version, promise };
  open.loads.set(documentId, load);
  const settle = () => {
    if (open.loads.get(documentId) === load) open.loads.delete(documentId);
  };
  promise.then(settle, settle);
  return promise;
}

/** Writes a document and its record in one transaction; the written document is then cached under its new version. */
export async function saveDocument(context: ContentStoreContext, open: OpenDocuments, document: DocumentRecord): Promise<void> {
  const written = await context.database.withExclusiveTransactionAsync((transaction) =>
    writeDocument(transaction, context, document),
  );
  open.cache.set(written.document.id, written.version, written.document);
}

/** What a document change may ask of the library inside its transaction. */
export interface DocumentChangeReader {
  /** True when the book is live. */
  hasBook(bookId: string): Promise<boolean>;
}

/**
 * Decides the document to write from the one stored (undefined when it is missing, trashed or in a book
 * that is not live); a failure writes nothing. It runs inside the write's transaction and may use only
 * the reader it is given.
 */
export type DocumentChange = (stored: DocumentRecord | undefined, reader: DocumentChangeReader) => DocumentRecord | Promise<DocumentRecord>;

/**
 * Reads a document, lets `change` make the next one of it and writes that, all in one transaction: a
 * save of another window lands before the read or after the write, never between them. Answers the
 * document as written, which is then cached under its new version.
 */
export async function saveDocumentChange(
  context: ContentStoreContext,
  open: OpenDocuments,
  documentId: string,
  change: DocumentChange,
): Promise<DocumentRecord> {
  const written = await context.database.withExclusiveTransactionAsync(async (transaction) => {
    const [stored] = await readDocuments(transaction, context, { documentId });
    const next = await change(stored, { hasBook: async (bookId) => (await readBook(transaction, context, bookId)) !== undefined });
    return writeDocument(transaction, context, next);
  });
  return open.cache.set(written.document.id, written.version, written.document);
}

async function publishedDraft(
  reader: TransactionHandle,
  context: ContentStoreContext,
  documentId: string,
): Promise<EditorV2Draft | undefined> {
  const draft = await readEditorV2Draft(reader, context.replicaKey, documentId);
  if (!isRecord(draft) || draft.published !== true) return undefined;
  assertEditorV2Draft(draft);
  return draft;
}

/**
 * Moves a document into another book at `time`: the document and both books take the time and get new
 * records. Everything is read inside the transaction, so a save that commits first is never undone.
 */
export async function moveDocument(
  context: ContentStoreContext,
  documentId: string,
  targetBookId: string,
  time: string = currentTime(),
): Promise<void> {
  const movedAt = isoTime(time);
  await context.database.withExclusiveTransactionAsync(async (transaction) => {
    const [document] = await readDocuments(transaction, context, { documentId });
    check(document !== undefined, 'Document does not exist');
    if (document.bookId === targetBookId) return;
    const source = await readBook(transaction, context, document.bookId);
    const target = await readBook(transaction, context, targetBookId);
    check(source !== undefined && target !== undefined, 'Every document must belong to an existing book');

    const { editorVersion: _shown, ...fields } = document;
    const moved: DocumentRecord = { ...fields, bookId: targetBookId, updatedAt: movedAt };
    const writes: { entity: SyncEntity; existing: StoredSyncRecord | undefined }[] = [];
    const documentRecord = await readContentRecord(transaction, context, documentId);
    // The draft moves with a record that carries it; a draft the editor has not saved into the record yet
    // (the document was only opened) stays beside it and catches up when next opened.
    const draft = isEditorRecord(documentRecord) ? await publishedDraft(transaction, context, documentId) : undefined;
    writes.push({
      existing: documentRecord,
      entity: await buildRecordEnvelope(context, documentRecord, {
        entityId: documentId,
        entityType: SYNC_KINDS.document,
        createdAt: document.createdAt,
        updatedAt: movedAt,
        payload: { ...documentPayload(moved, draft) },
      }),
    });
    for (const book of [source, target]) {
      const bookRecord = await readContentRecord(transaction, context, book.id);
      writes.push({
        existing: bookRecord,
        entity: await buildRecordEnvelope(context, bookRecord, {
          entityId: book.id,
          entityType: SYNC_KINDS.book,
          createdAt: book.createdAt,
          updatedAt: movedAt,
          payload: { ...movedBookPayload(book) },
        }),
      });
    }

    await transaction.runAsync('UPDATE documents SET book_id = ?, updated_at = ? WHERE id = ? AND deleted_at IS NULL', [
      targetBookId,
      movedAt,
      documentId,
    ]);
    await transaction.runAsync('UPDATE books SET updated_at = ? WHERE id IN (?, ?) AND deleted_at IS NULL', [
      movedAt,
      source.id,
      target.id,
    ]);
    for (const { entity, existing } of writes) await writeRecord(transaction, context, entity, existing);
  });
}
