import type { SqlValue, TransactionHandle } from '@/database';
import { type EditorV2Draft, assertEditorV2Draft, proseSnapshotReferences } from '@/editor/drafts';
import { jsonParameter } from './jsonText';
import { KeptTexts, keptParameter, keptTextOf, replicaRowKey, storedJson } from './keptTexts';

const ATTACHMENT_HASH = /^[0-9a-f]{64}$/;

const keptDrafts = new KeptTexts(8);

/** The attachment hashes a draft keeps alive: its original's images, its document's, then its snapshot's. */
export function editorV2References(draft: EditorV2Draft): string[] {
  const candidates = [
    ...draft.original.imageAttachmentIds,
    ...(draft.document?.imageAttachmentIds ?? []),
    ...proseSnapshotReferences(draft.snapshot),
  ];
  return [...new Set(candidates.filter((hash) => typeof hash === 'string' && ATTACHMENT_HASH.test(hash)))];
}

/**
 * Checks and stores a document's draft for the replica, replacing the draft's attachment reference rows.
 * Runs inside the caller's transaction; the document row must exist.
 */
export async function persistEditorV2Draft(
  transaction: TransactionHandle,
  replicaKey: string,
  draft: EditorV2Draft,
): Promise<void> {
  assertEditorV2Draft(draft);
  const text = await jsonParameter(draft);
  const kept = keptTextOf(text);
  await transaction.runAsync(
    `INSERT INTO editor_v2_drafts (replica_key, document_id, revision, payload_json) VALUES (?, ?, ?, ?)
     ON CONFLICT (replica_key, document_id) DO UPDATE SET revision = excluded.revision, payload_json = excluded.payload_json`,
    [replicaKey, draft.documentId, draft.revision, text],
  );
  keptDrafts.set(replicaRowKey(replicaKey, draft.documentId), kept, draft);
  await transaction.runAsync('DELETE FROM editor_v2_attachment_refs WHERE replica_key = ? AND document_id = ?', [
    replicaKey,
    draft.documentId,
  ]);
  for (const hash of editorV2References(draft)) {
    await transaction.runAsync(
      'INSERT OR IGNORE INTO editor_v2_attachment_refs (replica_key, document_id, content_hash) VALUES (?, ?, ?)',
      [replicaKey, draft.documentId, hash],
    );
  }
}

/** This replica's stored draft of a document, parsed but not checked; undefined when there is none. */
export async function readEditorV2Draft(
  transaction: TransactionHandle,
  replicaKey: string,
  documentId: string,
): Promise<unknown> {
  const key = replicaRowKey(replicaKey, documentId);
  const kept = keptDrafts.get(key);
  // The stored text comes back only when it is not the one kept (a rolled-back write, another window, a sync).
  // The text comes as its UTF-8, which the next read's comparison sends back without encoding it again.
  const row = await transaction.getFirstAsync<{ payload_json: SqlValue }>(
    'SELECT CAST(nullif(payload_json, ?) AS BLOB) AS payload_json FROM editor_v2_drafts WHERE replica_key = ? AND document_id = ?',
    [kept === undefined ? null : await keptParameter(kept), replicaKey, documentId],
  );
  if (row === undefined) return undefined;
  const stored = storedJson(row.payload_json);
  if (stored === null && kept !== undefined) return kept.value;
  const text = stored?.text ?? 'null';
  const value = JSON.parse(text) as unknown;
  keptDrafts.set(key, stored?.kept ?? text, value);
  return value;
}
