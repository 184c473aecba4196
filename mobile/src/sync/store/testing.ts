// Fixtures for the store's tests: a fresh database, envelopes of each kind and published drafts.
import type { DatabaseHandle } from '@/database';
import type { NodeConnection } from '@/database/nodeConnection';
import type { EditorV2Draft } from '@/editor/drafts';
import type { DocumentRecord } from '@/records';
import { openMemoryDatabase, useDatabaseFixture } from '@/testing/databaseFixture';
import { SqliteLocalSyncStore } from './SqliteLocalSyncStore';
import { SYNC_KINDS, type SyncEntity } from './syncEntity';
import { hashJson } from './syncHashes';

/** The replica every fixture store serves. */
export const REPLICA = 'library:test';
/** A fixed time in the application's ISO form. */
export const T0 = '2026-03-01T09:30:00.000Z';
/** A later fixed time. */
export const T1 = '2026-03-02T10:00:00.000Z';
/** An attachment hash. */
export const IMAGE = 'ab'.repeat(32);

/** A store over a new in-memory database, with the handle and connection behind it. */
export interface StoreFixture {
  readonly connection: NodeConnection;
  readonly database: DatabaseHandle;
  readonly store: SqliteLocalSyncStore;
}

/** Opens a prepared in-memory database and a store of `REPLICA` over it. */
export async function openStoreFixture(): Promise<StoreFixture> {
  const { connection, database } = await openMemoryDatabase();
  return { connection, database, store: new SqliteLocalSyncStore(database, REPLICA) };
}

/** Gives each test of the calling file a fresh store fixture (closed afterwards); call the result inside a test. */
export function useStoreFixture(): () => StoreFixture {
  return useDatabaseFixture(openStoreFixture, 'store fixture');
}

/** An envelope of schema 1, revision 1, created and updated at T0, with the hash of its payload. */
export async function envelope(entityType: string, entityId: string, payload: unknown, more: Partial<SyncEntity> = {}): Promise<SyncEntity> {
  return {
    schemaVersion: 1,
    entityId,
    entityType,
    revision: 1,
    changeId: `change-${entityId}`,
    deviceId: 'device-b',
    createdAt: T0,
    updatedAt: T0,
    contentHash: await hashJson(payload),
    payload,
    ...more,
  };
}

/** A book envelope. */
export const bookEntity = (id: string, more: Partial<SyncEntity> = {}) =>
  envelope(SYNC_KINDS.book, id, { title: `Book ${id}`, description: '' }, more);

/** The plain payload of a document. */
export const documentFields = (bookId: string, body = 'Text') => ({ bookId, title: 'Chapter', body, imageAttachmentIds: [] as string[] });

/** A document as a draft holds it. */
export const draftDocument = (id: string, bookId: string, body: string, updatedAt: string): DocumentRecord => ({
  id, bookId, title: 'Chapter', body, imageAttachmentIds: [], createdAt: T0, updatedAt,
});

/** A published draft of document `id` whose document has `body` and `updatedAt`, with an intact original. */
export async function publishedDraft(id: string, bookId: string, body: string, updatedAt: string, snapshotText = body): Promise<EditorV2Draft> {
  const original = draftDocument(id, bookId, 'Original', T0);
  return {
    schemaVersion: 1,
    documentId: id,
    revision: 2,
    minReaderVersion: 2,
    minWriterVersion: 2,
    published: true,
    original,
    originalHash: await hashJson(original),
    snapshot: { schemaVersion: 1, revision: 1, doc: { type: 'doc', content: [{ type: 'paragraph', text: snapshotText }] } },
    document: draftDocument(id, bookId, body, updatedAt),
  };
}

/** A document envelope whose payload carries `draft` ahead of the plain fields, as the editor writes it. */
export async function editorDocumentEntity(draft: EditorV2Draft, more: Partial<SyncEntity> = {}): Promise<SyncEntity> {
  const document = draft.document as DocumentRecord;
  return envelope(
    SYNC_KINDS.document,
    draft.documentId,
    { editorV2: draft, ...documentFields(document.bookId, document.body) },
    { updatedAt: document.updatedAt, ...more },
  );
}
