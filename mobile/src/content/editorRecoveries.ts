import type { JournalRow, TransactionHandle } from '@/database';
import {
  type EditorV2Recovery, type EditorV2RecoveryCopy, assertEditorV2Draft, assertEditorV2Recovery, assertEditorV2RecoveryCopy, isRecoveryCopy,
  proseSnapshotReferences,
} from '@/editor/drafts';
import { exportManuscriptProjection, referencedMarkdownImageIds } from '@/editor/markdown';
import { readProseSnapshot } from '@/editor/prose/snapshot';
import { check } from '@/records/checks';
import { editorV2References, jsonParameter, readEditorV2Draft } from '@/sync/store';
import type { ContentStoreContext } from './contentStoreContext';

const decoder = new TextDecoder('utf-8', { ignoreBOM: true });
const encoder = new TextEncoder();

// The UTF-8 JSON of the top-level blocks that copies wrote. The editor's snapshots share the blocks the writer did
// not touch, so the copy of a long document encodes only the few that changed since the last one.
const blockBytes = new WeakMap<object, Uint8Array<ArrayBuffer>>();
const COMMA = encoder.encode(',');

/**
 * The UTF-8 of a copy's JSON, put together from the kept bytes of its snapshot's blocks in one step: a copy is
 * written about every 600 ms while the writer types, and must reach the disk well within a second even while a
 * long save keeps the page busy. The snapshot and its blocks are written last, after the short rest.
 */
function copyBytes(copy: EditorV2RecoveryCopy): Uint8Array<ArrayBuffer> {
  const { snapshot, ...rest } = copy;
  const { doc, ...header } = snapshot;
  const { content, ...top } = doc;
  if (!Array.isArray(content)) return encoder.encode(JSON.stringify(copy));
  // The text ends with the empty block list and the ends of the document, the snapshot and the copy: "[]}}}".
  const text = JSON.stringify({ ...rest, snapshot: { ...header, doc: { ...top, content: [] } } });
  const parts = [encoder.encode(text.slice(0, -4))];
  content.forEach((block: unknown, index) => {
    if (index > 0) parts.push(COMMA);
    if (typeof block !== 'object' || block === null) {
      parts.push(encoder.encode(JSON.stringify(block) ?? 'null'));
      return;
    }
    let bytes = blockBytes.get(block);
    if (bytes === undefined) {
      bytes = encoder.encode(JSON.stringify(block));
      blockBytes.set(block, bytes);
    }
    parts.push(bytes);
  });
  parts.push(encoder.encode(text.slice(-4)));
  const utf8 = new Uint8Array(parts.reduce((total, part) => total + part.length, 0));
  let offset = 0;
  for (const part of parts) {
    utf8.set(part, offset);
    offset += part.length;
  }
  return utf8;
}

/**
 * The recovery a copy holds: its document with the body, block lengths and pictures written from its snapshot
 * as a save writes them (the snapshot's reading errors otherwise).
 */
export function recoveryOfCopy(copy: EditorV2RecoveryCopy): EditorV2Recovery {
  const { fields, ...kept } = copy;
  const { body, blockLengths } = exportManuscriptProjection(readProseSnapshot(copy.snapshot));
  const imageAttachmentIds = [...new Set([...referencedMarkdownImageIds(body), ...proseSnapshotReferences(copy.snapshot)])];
  const recovery = { ...kept, document: { ...fields, body, ...(blockLengths !== undefined ? { blockLengths } : {}), imageAttachmentIds } };
  assertEditorV2Recovery(recovery);
  return recovery;
}

// The recovery a journal row holds (a recovery, or a copy whose document is written here), checked and filed
// under its own session; undefined when it cannot be read.
function journaledRecovery(row: JournalRow): EditorV2Recovery | undefined {
  try {
    const record: unknown = JSON.parse(typeof row.record === 'string' ? row.record : decoder.decode(row.record));
    let recovery: unknown = record;
    if (typeof record === 'object' && record !== null && !('document' in record)) {
      assertEditorV2RecoveryCopy(record);
      recovery = recoveryOfCopy(record);
    }
    assertEditorV2Recovery(recovery);
    return recovery.sessionId === row.sessionId ? recovery : undefined;
  } catch {
    return undefined;
  }
}

/**
 * This replica's recovery copies of a document, each checked, newest first: those of the journal and those of
 * the database (written before the journal, or where there is none); of one session the newer copy.
 */
export async function listEditorV2Recoveries(context: ContentStoreContext, documentId: string): Promise<EditorV2Recovery[]> {
  const rows = await context.database.withExclusiveTransactionAsync((transaction) =>
    transaction.getAllAsync<{ payload_json: string }>(
      'SELECT payload_json FROM editor_v2_recoveries WHERE replica_key = ? AND document_id = ? ORDER BY session_id',
      [context.replicaKey, documentId],
    ),
  );
  const stored = rows.map((row) => {
    const recovery: unknown = JSON.parse(row.payload_json);
    assertEditorV2Recovery(recovery);
    return recovery;
  });
  const journaled = ((await context.journal?.list(context.replicaKey, documentId)) ?? []).flatMap((row) => {
    const recovery = journaledRecovery(row);
    return recovery !== undefined && recovery.documentId === documentId ? [recovery] : [];
  });
  // Times are compared as instants: recovery times are kept as their session wrote them.
  const newestFirst = (a: EditorV2Recovery, b: EditorV2Recovery) => Date.parse(b.createdAt) - Date.parse(a.createdAt);
  const sessions = new Map<string, EditorV2Recovery>();
  for (const recovery of [...stored, ...journaled].sort(newestFirst)) {
    if (!sessions.has(recovery.sessionId)) sessions.set(recovery.sessionId, recovery);
  }
  return [...sessions.values()];
}

async function deleteRecoveryReferences(
  transaction: TransactionHandle,
  context: ContentStoreContext,
  documentId: string,
  sessionId: string,
): Promise<void> {
  await transaction.runAsync(
    'DELETE FROM editor_v2_recovery_refs WHERE replica_key = ? AND document_id = ? AND session_id = ?',
    [context.replicaKey, documentId, sessionId],
  );
}

/**
 * Keeps the unsaved state of one editing session, given as a recovery or as a copy. With a journal it goes there
 * as given, at once and without waiting for the database (`sequence`, the session's count of the value, keeps
 * an older copy from replacing a newer one); else beside the document's stored draft in the database
 * ("DOCUMENT_REMOVED" when there is none), as a recovery with the images it shows.
 */
export async function writeEditorV2Recovery(
  context: ContentStoreContext,
  given: EditorV2Recovery | EditorV2RecoveryCopy,
  sequence?: number,
): Promise<void> {
  if (isRecoveryCopy(given)) assertEditorV2RecoveryCopy(given);
  else assertEditorV2Recovery(given);
  const { documentId, sessionId } = given;
  if (context.journal) {
    const record = isRecoveryCopy(given) ? copyBytes(given) : await jsonParameter(given);
    await context.journal.put({
      replicaKey: context.replicaKey,
      documentId,
      sessionId,
      sequence: sequence ?? null,
      record: typeof record === 'string' || record instanceof Uint8Array ? record : record.utf8,
    });
    return;
  }
  const recovery = isRecoveryCopy(given) ? recoveryOfCopy(given) : given;
  await context.database.withExclusiveTransactionAsync(async (transaction) => {
    const stored = await readEditorV2Draft(transaction, context.replicaKey, documentId);
    check(stored !== undefined, 'DOCUMENT_REMOVED');
    assertEditorV2Draft(stored);
    await transaction.runAsync(
      `INSERT INTO editor_v2_recoveries (replica_key, document_id, session_id, payload_json) VALUES (?, ?, ?, ?)
       ON CONFLICT (replica_key, document_id, session_id) DO UPDATE SET payload_json = excluded.payload_json`,
      [context.replicaKey, documentId, sessionId, await jsonParameter(recovery)],
    );
    await deleteRecoveryReferences(transaction, context, documentId, sessionId);
    const references = editorV2References({ ...stored, document: recovery.document, snapshot: recovery.snapshot });
    for (const hash of references) {
      await transaction.runAsync(
        'INSERT INTO editor_v2_recovery_refs (replica_key, document_id, session_id, content_hash) VALUES (?, ?, ?, ?)',
        [context.replicaKey, documentId, sessionId, hash],
      );
    }
  });
}

/**
 * Removes one session's recovery copy and the image references it held. With `through` (the sequence a save
 * just stored) only the journal's copy goes, and only when it holds that value or an earlier one; the
 * database's copies of a session are written outside its order and are removed only without it.
 */
export async function clearEditorV2Recovery(
  context: ContentStoreContext,
  documentId: string,
  sessionId: string,
  through?: number,
): Promise<void> {
  await context.journal?.clear(context.replicaKey, documentId, sessionId, through);
  if (through !== undefined && context.journal) return;
  await context.database.withExclusiveTransactionAsync(async (transaction) => {
    await transaction.runAsync(
      'DELETE FROM editor_v2_recoveries WHERE replica_key = ? AND document_id = ? AND session_id = ?',
      [context.replicaKey, documentId, sessionId],
    );
    await deleteRecoveryReferences(transaction, context, documentId, sessionId);
  });
}
