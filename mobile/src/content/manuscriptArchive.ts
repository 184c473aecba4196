import type { TransactionHandle } from '@/database';
import { type DraftProseSnapshot, type EditorV2Draft, assertEditorV2Draft, ensure } from '@/editor/drafts';
import {
  type DocumentRecord,
  type ManuscriptSnapshot,
  type ManuscriptState,
  type ProseSnapshotLike,
  SNAPSHOT_ID_PREFIX,
  assertDocument,
  assertManuscriptSnapshot,
  documentPayload,
  manuscriptSnapshotPayload,
  nextDocumentTimestamp,
} from '@/records';
import { check, isRecord } from '@/records/checks';
import { createUuid } from '@/storage/randomness';
import { SYNC_KINDS, insertDocumentAttachments, writeLiveDocumentRows } from '@/sync/store';
import type { ContentStoreContext } from './contentStoreContext';
import { readLiveDocumentVersion } from './documentVersion';
import { matchesLiveState, readLiveDocumentState, sameJsonText } from './liveDocumentState';
import { readContentRecord, writeContentRecord } from './recordWrite';

/** What archiving leaves behind: the new immutable version and the document that continues from it. */
export interface ManuscriptArchiveResult {
  readonly snapshot: ManuscriptSnapshot;
  readonly document: DocumentRecord;
}

function parsedSnapshot(payloadJson: string): ManuscriptSnapshot {
  const snapshot: unknown = JSON.parse(payloadJson);
  assertManuscriptSnapshot(snapshot);
  return snapshot;
}

/**
 * Every archived version of a document, each checked: highest stage first, then newest, then by id.
 * Empty when the document cannot be opened (trashed, in a trashed book, or unknown).
 */
export function listManuscriptSnapshots(context: ContentStoreContext, documentId: string): Promise<ManuscriptSnapshot[]> {
  return context.database.withExclusiveTransactionAsync(async (transaction) => {
    if ((await readLiveDocumentVersion(transaction, context, documentId)) === undefined) return [];
    const rows = await transaction.getAllAsync<{ payload_json: string }>(
      'SELECT payload_json FROM manuscript_snapshots WHERE document_id = ? ORDER BY id',
      [documentId],
    );
    const snapshots = rows.map((row) => parsedSnapshot(row.payload_json));
    return snapshots.sort((a, b) => b.stage - a.stage || Date.parse(b.createdAt) - Date.parse(a.createdAt));
  });
}

// The draft carried by the document's record in this replica, and the manuscript that record holds.
async function readRecordSide(
  transaction: TransactionHandle,
  context: ContentStoreContext,
  documentId: string,
): Promise<{ draft?: EditorV2Draft; manuscript: unknown }> {
  const payload = (await readContentRecord(transaction, context, documentId))?.entity.payload;
  const fields = isRecord(payload) ? payload : {};
  const draft = fields.editorV2;
  if (draft === undefined) return { manuscript: fields.manuscript };
  assertEditorV2Draft(draft);
  return { draft, manuscript: fields.manuscript };
}

async function readRestoredSnapshot(
  transaction: TransactionHandle,
  documentId: string,
  snapshotId: string,
  state: ManuscriptState,
): Promise<ManuscriptSnapshot> {
  const row = await transaction.getFirstAsync<{ payload_json: string }>(
    'SELECT payload_json FROM manuscript_snapshots WHERE id = ? AND document_id = ?',
    [snapshotId, documentId],
  );
  check(row !== undefined, 'SNAPSHOT_NOT_FOUND');
  const snapshot = parsedSnapshot(row.payload_json);
  check(snapshot.manuscriptId === state.manuscriptId, 'SNAPSHOT_NOT_FOUND');
  return snapshot;
}

// The current text as a version at the current stage.
function versionOf(document: DocumentRecord, state: ManuscriptState, createdAt: string, draft?: EditorV2Draft): ManuscriptSnapshot {
  const snapshot = manuscriptSnapshotPayload({
    prose: draft?.snapshot as ProseSnapshotLike | undefined,
    id: `${SNAPSHOT_ID_PREFIX}${createUuid()}`,
    documentId: document.id,
    manuscriptId: state.manuscriptId,
    stage: state.stage,
    name: state.name,
    parentVersionId: state.basedOnVersionId,
    title: document.title,
    body: document.body,
    imageAttachmentIds: [...document.imageAttachmentIds],
    blockLengths: document.blockLengths && [...document.blockLengths],
    createdAt,
  });
  assertManuscriptSnapshot(snapshot);
  return snapshot;
}

// The document at the next stage, unnamed, continuing the new version or the restored one.
function nextStageOf(
  document: DocumentRecord,
  state: ManuscriptState,
  version: ManuscriptSnapshot,
  updatedAt: string,
  restored?: ManuscriptSnapshot,
): DocumentRecord {
  // `editorVersion` only describes a loaded document; it never enters a stored or synced one.
  const { blockLengths: _current, editorVersion: _shown, ...fields } = document;
  const text = restored ?? document;
  const next: DocumentRecord = {
    ...fields,
    title: text.title,
    body: text.body,
    imageAttachmentIds: [...text.imageAttachmentIds],
    ...(text.blockLengths !== undefined ? { blockLengths: [...text.blockLengths] } : {}),
    manuscript: {
      manuscriptId: state.manuscriptId,
      stage: state.stage + 1,
      ...(state.archivedNames !== undefined ? { archivedNames: state.archivedNames } : {}),
      basedOnVersionId: (restored ?? version).id,
    },
    updatedAt,
  };
  assertDocument(next);
  return next;
}

async function assertImagesAvailable(transaction: TransactionHandle, current: DocumentRecord, next: DocumentRecord) {
  for (const hash of next.imageAttachmentIds) {
    const row = await transaction.getFirstAsync<{ stored: number }>(
      'SELECT bytes IS NOT NULL AS stored FROM attachments WHERE content_hash = ?',
      [hash],
    );
    check(row !== undefined && (Number(row.stored) === 1 || current.imageAttachmentIds.includes(hash)), 'SNAPSHOT_ATTACHMENT_MISSING');
  }
}

async function storeVersion(transaction: TransactionHandle, context: ContentStoreContext, version: ManuscriptSnapshot) {
  await transaction.runAsync('INSERT INTO manuscript_snapshots (id, document_id, payload_json) VALUES (?, ?, ?)', [
    version.id,
    version.documentId,
    JSON.stringify(version),
  ]);
  await insertDocumentAttachments(transaction, version.id, version.imageAttachmentIds);
  await writeContentRecord(transaction, context, {
    entityId: version.id,
    entityType: SYNC_KINDS.snapshot,
    createdAt: version.createdAt,
    updatedAt: version.createdAt,
    payload: { ...version },
  });
}

async function storeNextStage(
  transaction: TransactionHandle,
  context: ContentStoreContext,
  next: DocumentRecord,
  draft: EditorV2Draft | undefined,
) {
  await transaction.runAsync('UPDATE documents SET title = ?, body = ?, updated_at = ? WHERE id = ?', [
    next.title,
    next.body,
    next.updatedAt,
    next.id,
  ]);
  await writeLiveDocumentRows(transaction, next);
  await writeContentRecord(transaction, context, {
    entityId: next.id,
    entityType: SYNC_KINDS.document,
    createdAt: next.createdAt,
    updatedAt: next.updatedAt,
    payload: { ...documentPayload(next, draft) },
  });
}

/**
 * Archives the document's current text as an immutable version at its stage and moves the document to
 * the next stage, in one transaction. Given a version id, that version's text becomes the next stage
 * (a drafted document then needs the version's prose as `prose`). Fails with "MANUSCRIPT_CHANGED" when
 * the stored document is no longer `document`.
 */
export async function archiveManuscript(
  context: ContentStoreContext,
  document: DocumentRecord,
  snapshotId?: string,
  prose?: DraftProseSnapshot,
): Promise<ManuscriptArchiveResult> {
  assertDocument(document);
  return context.database.withExclusiveTransactionAsync(async (transaction) => {
    const live = await readLiveDocumentState(transaction, context, document.id, false);
    const recorded = await readRecordSide(transaction, context, document.id);
    ensure(snapshotId === undefined || recorded.draft === undefined || prose !== undefined, 'EDITOR_V2_IMPORT_REQUIRED');
    check(
      live !== undefined && matchesLiveState(live, document) && sameJsonText(recorded.manuscript, document.manuscript),
      'MANUSCRIPT_CHANGED',
    );

    const state: ManuscriptState = document.manuscript ?? { manuscriptId: document.id, stage: 0 };
    const restored = snapshotId === undefined ? undefined : await readRestoredSnapshot(transaction, document.id, snapshotId, state);
    const archivedAt = nextDocumentTimestamp(document.updatedAt);
    const version = versionOf(document, state, archivedAt, recorded.draft);
    const next = nextStageOf(document, state, version, archivedAt, restored);
    await assertImagesAvailable(transaction, document, next);

    await storeVersion(transaction, context, version);
    const draft: EditorV2Draft | undefined = recorded.draft && {
      ...recorded.draft,
      revision: recorded.draft.revision + 1,
      minReaderVersion: 2,
      minWriterVersion: 2,
      snapshot: restored !== undefined && prose !== undefined ? prose : recorded.draft.snapshot,
      document: next,
    };
    await storeNextStage(transaction, context, next, draft);
    return { snapshot: version, document: draft !== undefined ? { ...next, editorVersion: 2 } : next };
  });
}
