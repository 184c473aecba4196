import type { TransactionHandle } from '@/database';
import { type EditorV2Draft, assertEditorV2Draft, ensure } from '@/editor/drafts';
import type { DocumentRecord } from '@/records';
import { check } from '@/records/checks';
import { hasIntactOriginal, persistEditorV2Draft, preserveCompatibleProseBackup, readEditorV2Draft } from '@/sync/store';
import type { ContentStoreContext } from './contentStoreContext';
import { writeDocument } from './documentWrite';
import { type LiveDocumentState, matchesLiveState, readLiveDocumentState, sameJsonText } from './liveDocumentState';

/**
 * This replica's stored draft of a document, checked, or undefined. A draft filed under another document
 * fails with "INVALID_EDITOR_V2_DRAFT", one whose original no longer matches its hash with "EDITOR_V2_BACKUP_CHANGED".
 */
export function getEditorV2Draft(context: ContentStoreContext, documentId: string): Promise<EditorV2Draft | undefined> {
  return context.database.withExclusiveTransactionAsync(async (transaction) => {
    const stored = await readEditorV2Draft(transaction, context.replicaKey, documentId);
    if (stored === undefined) return undefined;
    assertEditorV2Draft(stored);
    ensure(stored.documentId === documentId, 'INVALID_EDITOR_V2_DRAFT');
    ensure(await hasIntactOriginal(stored), 'EDITOR_V2_BACKUP_CHANGED');
    return stored;
  });
}

async function storedDraftRevision(transaction: TransactionHandle, context: ContentStoreContext, documentId: string) {
  const row = await transaction.getFirstAsync<{ revision: number }>(
    'SELECT revision FROM editor_v2_drafts WHERE replica_key = ? AND document_id = ?',
    [context.replicaKey, documentId],
  );
  return row === undefined ? null : Number(row.revision);
}

// A document made in the editor is stored as a plain document first; the draft is written over it.
// Its id (and its original's, for a copy) must never have been used, or a removed document would come back.
async function createEditedDocument(
  transaction: TransactionHandle,
  context: ContentStoreContext,
  draft: EditorV2Draft,
  original: DocumentRecord,
): Promise<LiveDocumentState> {
  const taken = await transaction.getFirstAsync(
    `SELECT 1 AS found FROM documents WHERE id IN (?, ?)
     UNION ALL SELECT 1 FROM sync_records WHERE replica_key = ? AND entity_id IN (?, ?) LIMIT 1`,
    [draft.documentId, original.id, context.replicaKey, draft.documentId, original.id],
  );
  check(taken === undefined, 'DOCUMENT_REMOVED');
  ensure(sameJsonText(original, draft.original), 'EDITOR_V2_BACKUP_CHANGED');
  await writeDocument(transaction, context, original);
  return { body: original.body, title: original.title, bookId: original.bookId, updatedAt: original.updatedAt };
}

/**
 * Saves the editor's draft of a document in one transaction, failing rather than overwriting when the
 * draft or the document changed since the editor read them. With `publishedDocument` the draft is also
 * published into the document; `originalDocument` creates a document made in the editor.
 */
export async function saveEditorV2Draft(
  context: ContentStoreContext,
  draft: EditorV2Draft,
  expectedRevision: number | null,
  publishedDocument?: DocumentRecord,
  expectedUpdatedAt?: string,
  originalDocument?: DocumentRecord,
): Promise<void> {
  assertEditorV2Draft(draft);
  await context.database.withExclusiveTransactionAsync(async (transaction) => {
    let live = await readLiveDocumentState(transaction, context, draft.documentId, true);
    if (live === undefined && originalDocument !== undefined && expectedRevision === null) {
      live = await createEditedDocument(transaction, context, draft, originalDocument);
    }
    check(live !== undefined, 'DOCUMENT_REMOVED');

    const storedRevision = await storedDraftRevision(transaction, context, draft.documentId);
    ensure(
      storedRevision === expectedRevision && draft.revision === (expectedRevision ?? 0) + 1,
      'EDITOR_V2_DRAFT_CONFLICT',
    );
    const stored = storedRevision === null ? undefined : await readEditorV2Draft(transaction, context.replicaKey, draft.documentId);
    if (stored !== undefined) {
      assertEditorV2Draft(stored);
      ensure(
        stored.originalHash === draft.originalHash && sameJsonText(stored.original, draft.original),
        'EDITOR_V2_BACKUP_CHANGED',
      );
    } else {
      check(matchesLiveState(live, draft.original), 'REMOTE_CONFLICT');
      ensure(await hasIntactOriginal(draft), 'EDITOR_V2_BACKUP_CHANGED');
    }

    if (publishedDocument !== undefined) {
      ensure(draft.published === true, 'INVALID_EDITOR_V2_PROJECTION');
      check(publishedDocument.id === draft.documentId && expectedUpdatedAt === live.updatedAt, 'REMOTE_CONFLICT');
      ensure(sameJsonText(publishedDocument, draft.document), 'INVALID_EDITOR_V2_PROJECTION');
      const written = await writeDocument(transaction, context, publishedDocument, draft);
      // The record's write stored the draft already, unless it had to bring it in line with the record.
      if (written.draft === draft) return;
    } else if (stored !== undefined && draft.published === true) {
      check(matchesLiveState(live, draft.document), 'REMOTE_CONFLICT');
      if (stored.published === true && !sameJsonText(stored.snapshot, draft.snapshot)) {
        await preserveCompatibleProseBackup(transaction, context.replicaKey, stored);
      }
    }
    await persistEditorV2Draft(transaction, context.replicaKey, draft);
  });
}
