// Imports a cloud's whole library into the local database in one exclusive transaction, after backing
// up the local library: "merge-local" keeps this device's state where both sides differ, "keep-all"
// keeps the local library beside the imported one under new identities and numbered titles.
import type { DatabaseHandle, SqlValue, TransactionHandle } from '@/database';
import { createUuid, sha256Hex } from '@/storage/randomness';
import type { AttachmentBlob, RemoteChange, SyncEntity } from '../providerContract';
import { conflictIdSource, remoteHeads } from '../reconcile';
import { SqliteLocalSyncStore } from '../store/SqliteLocalSyncStore';
import { SNAPSHOT_ENTITY_PREFIX, SYNC_KINDS } from '../store/syncEntity';
import { decodeSyncRow } from '../store/syncRow';
import { createSyncOnce } from '../syncOnce';
import { acceptOnly } from './acceptedDrives';
import { deleteLibraryRows, ensureImportTables, writeLibraryBackup } from './libraryBackups';
import { LOCAL_IMPORT_VERSION, mergeLibraryLocally, uniqueImportedTitle, type PendingMerge } from './mergeLibrary';

/** A cloud's whole library, read into memory. */
export interface DriveSnapshot {
  readonly records: readonly RemoteChange[];
  readonly blobs: readonly AttachmentBlob[];
  readonly cursor?: string;
}

/** How an import treats the local library. */
export type ImportMode = 'keep-all' | 'merge-local';

const hashText = (text: string) => sha256Hex(text);
const REWRITTEN_KEYS = new Set(['id', 'bookId', 'documentId', 'manuscriptId', 'parentVersionId', 'basedOnVersionId']);

// The sync record store working inside the import's transaction; it may not change the schema.
function transactionDatabase(transaction: TransactionHandle): DatabaseHandle {
  return {
    runAsync: (sql, parameters) => transaction.runAsync(sql, parameters),
    getFirstAsync: (sql, parameters) => transaction.getFirstAsync(sql, parameters),
    getAllAsync: (sql, parameters) => transaction.getAllAsync(sql, parameters),
    execAsync: async () => {
      throw new Error('DDL during import');
    },
    withExclusiveTransactionAsync: (task) => task(transaction),
  } as DatabaseHandle;
}

async function fillMissingReferencedBytes(transaction: TransactionHandle, blobs: ReadonlyMap<string, AttachmentBlob>): Promise<void> {
  const missing = await transaction.getAllAsync<{ content_hash: string }>(
    `SELECT a.content_hash FROM attachments a WHERE a.bytes IS NULL AND (
       EXISTS (SELECT 1 FROM document_attachments da WHERE da.content_hash = a.content_hash)
       OR EXISTS (SELECT 1 FROM books b WHERE b.cover_attachment_id = a.content_hash))`,
  );
  for (const { content_hash: hash } of missing) {
    const blob = blobs.get(hash);
    if (blob === undefined) throw new Error('Download the original drive images before replacing this library');
    await transaction.runAsync('UPDATE attachments SET bytes = ? WHERE content_hash = ?', [blob.bytes, hash]);
  }
}

function rewriteIds(value: unknown, ids: ReadonlyMap<string, string>): unknown {
  if (Array.isArray(value)) return value.map((item) => rewriteIds(item, ids));
  if (typeof value !== 'object' || value === null) return value;
  const out: Record<string, unknown> = {};
  for (const [key, inner] of Object.entries(value)) {
    if (REWRITTEN_KEYS.has(key) && typeof inner === 'string') out[key] = ids.get(inner) ?? inner;
    else if (key === 'archivedNames' && typeof inner === 'object' && inner !== null && !Array.isArray(inner)) {
      out[key] = Object.fromEntries(Object.entries(inner).map(([name, archived]) => [ids.get(name) ?? name, rewriteIds(archived, ids)]));
    } else out[key] = rewriteIds(inner, ids);
  }
  return out;
}

const payloadField = (entity: SyncEntity, field: string): unknown =>
  typeof entity.payload === 'object' && entity.payload !== null ? (entity.payload as Record<string, unknown>)[field] : undefined;

function manuscriptIdOf(entity: SyncEntity): string | undefined {
  const direct = payloadField(entity, 'manuscriptId');
  if (typeof direct === 'string') return direct;
  const manuscript = payloadField(entity, 'manuscript');
  const nested = typeof manuscript === 'object' && manuscript !== null ? (manuscript as Record<string, unknown>).manuscriptId : undefined;
  return typeof nested === 'string' ? nested : undefined;
}

// The local library kept beside the imported one: new ids where they collide, numbered titles.
async function keepLocalBeside(store: SqliteLocalSyncStore, transaction: TransactionHandle, replicaKey: string, local: readonly SyncEntity[], snapshot: DriveSnapshot): Promise<void> {
  const snapshotIds = new Set(snapshot.records.map(({ entity }) => entity.entityId));
  const ids = new Map<string, string>();
  const renamed = [SYNC_KINDS.book, SYNC_KINDS.document, SYNC_KINDS.snapshot] as string[];
  for (const entity of local) {
    if (!renamed.includes(entity.entityType) || !snapshotIds.has(entity.entityId)) continue;
    ids.set(entity.entityId, entity.entityType === SYNC_KINDS.snapshot ? `${SNAPSHOT_ENTITY_PREFIX}${createUuid()}` : createUuid());
  }
  for (const entity of local) {
    const documentId = payloadField(entity, 'documentId');
    if (entity.entityType === SYNC_KINDS.snapshot && !ids.has(entity.entityId) && typeof documentId === 'string' && ids.has(documentId)) {
      ids.set(entity.entityId, `${SNAPSHOT_ENTITY_PREFIX}${createUuid()}`);
    }
  }
  for (const entity of local) {
    const manuscriptId = manuscriptIdOf(entity);
    if (ids.has(entity.entityId) && manuscriptId !== undefined && !ids.has(manuscriptId)) ids.set(manuscriptId, createUuid());
  }
  const titles = new Map<string, Set<string>>();
  for (const { entity } of remoteHeads(snapshot.records)) {
    const title = payloadField(entity, 'title');
    if (entity.deletedAt !== undefined || typeof title !== 'string') continue;
    if (!titles.has(entity.entityType)) titles.set(entity.entityType, new Set());
    titles.get(entity.entityType)!.add(title);
  }
  const cloudHasPreferences = snapshot.records.some(({ entity }) => entity.entityType === SYNC_KINDS.preferences);
  for (const entity of local) {
    if (entity.entityType === SYNC_KINDS.preferences && cloudHasPreferences) continue;
    const entityId = ids.get(entity.entityId) ?? entity.entityId;
    if (entityId === entity.entityId && snapshotIds.has(entityId)) continue;
    let payload = rewriteIds(entity.payload, ids) as Record<string, unknown> | undefined;
    if (entity.deletedAt === undefined && typeof payload?.title === 'string') {
      if (!titles.has(entity.entityType)) titles.set(entity.entityType, new Set());
      payload = { ...payload, title: uniqueImportedTitle(payload.title, titles.get(entity.entityType)!) };
    }
    const { payload: _stored, ...fields } = entity;
    // A record kept without its payload (a tombstone) keeps its own content hash: there is nothing to hash.
    const kept: SyncEntity = payload === undefined
      ? { ...fields, entityId, revision: 1, changeId: createUuid() }
      : { ...fields, entityId, revision: 1, changeId: createUuid(), payload, contentHash: await hashText(JSON.stringify(payload)) };
    await store.applyRemote({ entity: kept, providerVersion: LOCAL_IMPORT_VERSION });
    await transaction.runAsync(
      'UPDATE sync_records SET pending = 1, base_provider_version = NULL, acknowledged_provider_version = NULL WHERE replica_key = ? AND entity_id = ?',
      [replicaKey, entityId],
    );
  }
}

/**
 * Imports `snapshot` into the replica inside `transaction` and answers the id of the backup taken
 * first. Never writes to the cloud; the next sync pass uploads what the import left pending.
 */
export async function importDriveSnapshotInTransaction(
  transaction: TransactionHandle, replicaKey: string, kind: string, accountId: string, snapshot: DriveSnapshot, mode: ImportMode,
): Promise<string> {
  await ensureImportTables(transaction);
  const blobs = new Map(snapshot.blobs.map((blob) => [blob.contentHash, blob]));
  await fillMissingReferencedBytes(transaction, blobs);
  const backupId = await writeLibraryBackup(transaction, replicaKey);
  const backedUpBytes = await transaction.getAllAsync<{ content_hash: string; bytes: SqlValue }>('SELECT content_hash, bytes FROM attachments WHERE bytes IS NOT NULL');
  const localRows = await transaction.getAllAsync('SELECT * FROM sync_records WHERE replica_key = ? ORDER BY rowid', [replicaKey]);
  const local = localRows.map((row) => decodeSyncRow(row).entity);
  let records: readonly RemoteChange[] = snapshot.records;
  let pending: PendingMerge[] = [];
  if (mode === 'merge-local') ({ records, pending } = await mergeLibraryLocally(local, snapshot.records, createUuid, hashText));
  await deleteLibraryRows(transaction);

  const store = new SqliteLocalSyncStore(transactionDatabase(transaction), replicaKey);
  const importProvider = {
    pull: async () => ({ changes: records, hasMore: false, ...(snapshot.cursor === undefined ? {} : { nextCursor: snapshot.cursor }) }),
    push: async (): Promise<never> => {
      throw new Error('Import must never write to the drive');
    },
  };
  await createSyncOnce({ store, provider: importProvider, ids: conflictIdSource, batchSize: 100, mode: 'recover' })();
  for (const blob of snapshot.blobs) {
    const row = await transaction.getFirstAsync('SELECT 1 AS found FROM attachments WHERE content_hash = ?', [blob.contentHash]);
    if (row !== undefined) await store.applyRemoteBlob(blob);
  }
  for (const { id, base } of pending) {
    await transaction.runAsync(
      'UPDATE sync_records SET pending = 1, base_provider_version = ?, acknowledged_provider_version = NULL WHERE replica_key = ? AND entity_id = ?',
      [base ?? null, replicaKey, id],
    );
  }
  if (mode === 'keep-all') await keepLocalBeside(store, transaction, replicaKey, local, snapshot);
  for (const { content_hash: hash, bytes } of backedUpBytes) {
    await transaction.runAsync('UPDATE attachments SET bytes = ?, pending = 1 WHERE content_hash = ? AND bytes IS NULL', [bytes, hash]);
  }
  await store.finalizePull();
  if (snapshot.cursor !== undefined) await store.setCursor(snapshot.cursor);
  await acceptOnly(transaction, kind, accountId);
  return backupId;
}

/** `importDriveSnapshotInTransaction` in a transaction of its own. */
export function importDriveSnapshot(database: DatabaseHandle, replicaKey: string, kind: string, accountId: string, snapshot: DriveSnapshot, mode: ImportMode): Promise<string> {
  return database.withExclusiveTransactionAsync((transaction) => importDriveSnapshotInTransaction(transaction, replicaKey, kind, accountId, snapshot, mode));
}
