import { describe, expect, it } from 'vitest';
import { sha256Hex } from '@/storage/randomness';
import { SYNC_KINDS } from '@/sync/store';
import { REPLICA, T0, seedBook, useContentFixture } from './testing';

const fixture = useContentFixture();
const T1 = '2026-03-02T08:00:00.000Z';
const bytesOf = (...values: number[]) => new Uint8Array(values);

describe('attachments', () => {
  it('stores bytes under their hash with a pending record, keeps stored bytes and revives a discarded image', async () => {
    const { store, database } = fixture();
    const saved = await store.saveAttachment(bytesOf(1, 2, 3), 'image/png', T0);
    const hash = await sha256Hex(bytesOf(1, 2, 3));
    expect(saved).toEqual({ id: hash, contentHash: hash, mimeType: 'image/png', byteSize: 3, createdAt: T0 });
    expect(await store.getAttachmentContent(hash)).toEqual({ bytes: bytesOf(1, 2, 3), mimeType: 'image/png' });
    expect(await database.getFirstAsync('SELECT entity_type, payload_json, pending FROM sync_records WHERE entity_id = ?', [hash]))
      .toEqual({ entity_type: SYNC_KINDS.attachment, payload_json: JSON.stringify({ contentHash: hash, mimeType: 'image/png', byteSize: 3 }), pending: 1 });

    await database.runAsync('UPDATE attachments SET pending = 0, discarded_at = ? WHERE content_hash = ?', [T0, hash]);
    await store.saveAttachment(bytesOf(1, 2, 3), 'image/png', T1);
    expect(await database.getFirstAsync('SELECT pending, discarded_at, created_at FROM attachments')).toEqual({ pending: 0, discarded_at: null, created_at: T0 });
    await expect(store.saveAttachment(bytesOf(1), 'text/plain')).rejects.toThrow('Unsupported image MIME type');
    expect(await store.hasAttachmentContent('ff'.repeat(32))).toBe(false);
  });

  it('refuses to discard or unstage a book cover, and lists clean-up candidates once they are free', async () => {
    const { store } = fixture();
    const cover = await store.saveAttachment(bytesOf(9), 'image/jpeg', T0);
    const loose = await store.saveAttachment(bytesOf(8), 'image/jpeg', T0);
    await store.saveBook({ id: 'book-1', title: 'B', coverAttachmentId: cover.id, createdAt: T0, updatedAt: T0 });
    await expect(store.discardUnreferencedAttachment(cover.id, T0)).rejects.toThrow('A referenced attachment cannot be discarded');
    await expect(store.deleteStagedAttachment(cover.id)).rejects.toThrow('A referenced attachment cannot be deleted from staging');

    await store.discardUnreferencedAttachment(loose.id, T1);
    expect(await store.listAttachmentCleanupCandidates(T0)).toEqual([]);
    expect(await store.listAttachmentCleanupCandidates(T1)).toEqual([{ contentHash: loose.id, remoteUploaded: false }]);

    // A trashed book's cover no longer holds its image.
    await store.deleteBook('book-1', T0);
    await store.discardUnreferencedAttachment(cover.id, T0);
    expect((await store.listAttachmentCleanupCandidates(T1)).map((c) => c.contentHash).sort()).toEqual([cover.id, loose.id].sort());
    expect(await store.listAttachmentHashesForCloudSwitch()).toEqual([cover.id]);
  });

  it('offers uploaded images, skips acknowledged or illustrated ones, and deletes a staged image completely', async () => {
    const { store, database, context } = fixture();
    const uploaded = await store.saveAttachment(bytesOf(1), 'image/png', T0);
    const acknowledged = await store.saveAttachment(bytesOf(2), 'image/png', T0);
    const illustration = await store.saveAttachment(bytesOf(3), 'image/png', T0);
    await database.runAsync('INSERT INTO blob_uploads (replica_key, content_hash, uploaded_at) VALUES (?, ?, ?), (?, ?, ?), (?, ?, ?)', [
      REPLICA, uploaded.id, T0, REPLICA, acknowledged.id, T0, REPLICA, illustration.id, T0,
    ]);
    await database.runAsync("UPDATE sync_records SET acknowledged_provider_version = 'v1' WHERE entity_id = ?", [acknowledged.id]);
    await store.saveBook({
      id: 'book-1', title: 'B', createdAt: T0, updatedAt: T0,
      characters: [{ id: 'c', name: 'C', alias: 'c', illustrationAttachmentId: illustration.id }],
    });
    expect(await store.listAttachmentCleanupCandidates(T1)).toEqual([{ contentHash: uploaded.id, remoteUploaded: true }]);

    await store.deleteStagedAttachment(uploaded.id);
    for (const table of ['attachments', 'blob_uploads']) {
      expect(await database.getFirstAsync(`SELECT 1 AS found FROM ${table} WHERE content_hash = ?`, [uploaded.id])).toBeUndefined();
    }
    expect(await database.getFirstAsync('SELECT 1 AS found FROM sync_records WHERE entity_id = ?', [uploaded.id])).toBeUndefined();

    // A document's image counts as a reference as well.
    await seedBook(context, 'book-2');
    await store.saveDocument({
      id: 'doc-1', bookId: 'book-2', title: 'D', body: '', imageAttachmentIds: [acknowledged.id], createdAt: T0, updatedAt: T0,
    });
    await expect(store.discardUnreferencedAttachment(acknowledged.id)).rejects.toThrow('A referenced attachment cannot be discarded');
    expect(await store.listAttachmentHashesForCloudSwitch()).toEqual([acknowledged.id, illustration.id].sort());
  });
});
