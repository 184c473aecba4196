import { describe, expect, it } from 'vitest';
import type { DocumentRecord } from '@/records';
import { SYNC_KINDS, readSyncRecord } from '@/sync/store';
import { publishedDraft } from '@/sync/store/testing';
import { writeDocument } from './documentWrite';
import { readLiveDocumentVersion } from './documentVersion';
import { REPLICA, T0, seedBook, seedImageBytes, useContentFixture } from './testing';

const fixture = useContentFixture();

const documentOf = (more: Partial<DocumentRecord> = {}): DocumentRecord => ({
  id: 'doc-1', bookId: 'book-1', title: 'Chapter', body: 'Text', imageAttachmentIds: [], createdAt: T0, updatedAt: T0, ...more,
});

async function write(document: DocumentRecord, draft?: Parameters<typeof writeDocument>[3]) {
  const { database, context } = fixture();
  return database.withExclusiveTransactionAsync((transaction) => writeDocument(transaction, context, document, draft));
}

describe('document write', () => {
  it('stores the row, summary, mirror block, images and a pending record keyed by the new version', async () => {
    const { context, database } = fixture();
    await seedBook(context, 'book-1');
    const image = await seedImageBytes(context);
    const written = await write(documentOf({ body: '# Title\n\nBody', imageAttachmentIds: [image] }));

    const record = await database.withExclusiveTransactionAsync((transaction) => readSyncRecord(transaction, REPLICA, 'doc-1'));
    expect(record?.entity).toMatchObject({ entityType: SYNC_KINDS.document, revision: 1, deviceId: 'device-test', schemaVersion: 1 });
    expect(Object.keys(record?.entity.payload as object)).toEqual(['bookId', 'title', 'body', 'imageAttachmentIds']);
    expect(record?.pending).toBe(true);
    expect(written.version).toBe(`${T0}:${record?.entity.changeId}`);
    expect(await readLiveDocumentVersion(database, context, 'doc-1')).toBe(written.version);
    expect(await database.getFirstAsync('SELECT content, revision FROM document_blocks WHERE id = ?', ['legacy:doc-1']))
      .toEqual({ content: '# Title\n\nBody', revision: 1 });
    expect(await database.getAllAsync('SELECT content_hash, position FROM document_attachments WHERE document_id = ?', ['doc-1']))
      .toEqual([{ content_hash: image, position: 0 }]);
    expect(await database.getFirstAsync('SELECT 1 AS found FROM document_list_metadata WHERE document_id = ?', ['doc-1'])).toBeDefined();
  });

  it('moves an acknowledged record back to pending over its provider version and revives a trashed row', async () => {
    const { context, database } = fixture();
    await seedBook(context, 'book-1');
    await write(documentOf());
    await database.runAsync(
      "UPDATE sync_records SET pending = 0, acknowledged_provider_version = 'v7' WHERE entity_id = 'doc-1'",
    );
    await database.runAsync("UPDATE documents SET deleted_at = ?, purge_at = ? WHERE id = 'doc-1'", [T0, T0]);
    await write(documentOf({ body: 'Later', updatedAt: '2026-03-02T00:00:00.000Z' }));
    expect(await database.getFirstAsync(
      "SELECT revision, pending, base_provider_version, acknowledged_provider_version, created_at FROM sync_records WHERE entity_id = 'doc-1'",
    )).toEqual({ revision: 2, pending: 1, base_provider_version: 'v7', acknowledged_provider_version: null, created_at: T0 });
    expect(await database.getFirstAsync("SELECT body, deleted_at, purge_at FROM documents WHERE id = 'doc-1'"))
      .toEqual({ body: 'Later', deleted_at: null, purge_at: null });
  });

  it.each([
    ['a trashed book', async () => {
      const { context, database } = fixture();
      await seedBook(context, 'book-1');
      await database.runAsync("UPDATE books SET deleted_at = ? WHERE id = 'book-1'", [T0]);
      return documentOf();
    }, 'Every document must belong to an existing book'],
    ['an image without bytes', async () => {
      await seedBook(fixture().context, 'book-1');
      return documentOf({ imageAttachmentIds: ['cd'.repeat(32)] });
    }, `Document attachment does not exist: ${'cd'.repeat(32)}`],
  ])('refuses a document in %s and writes nothing', async (_case, prepare, message) => {
    const document = await prepare();
    await expect(write(document)).rejects.toThrow(message);
    expect(await fixture().database.getFirstAsync("SELECT 1 AS found FROM sync_records WHERE entity_id = 'doc-1'")).toBeUndefined();
  });

  it('keeps a stored manuscript, refuses a changed one, and refuses a plain write over an editor document', async () => {
    const { context } = fixture();
    await seedBook(context, 'book-1');
    const manuscript = { manuscriptId: 'doc-1', stage: 2, basedOnVersionId: 'snapshot:a' };
    await write(documentOf({ manuscript }));
    expect((await write(documentOf({ body: 'Kept' }))).document.manuscript).toEqual(manuscript);
    await expect(write(documentOf({ manuscript: { ...manuscript, stage: 1 } }))).rejects.toThrow('MANUSCRIPT_CHANGED');

    const draft = await publishedDraft('doc-1', 'book-1', 'Kept', T0);
    const withDraft = await write(documentOf({ body: 'Kept', manuscript }), draft);
    expect(withDraft.document.editorVersion).toBe(2);
    await expect(write(documentOf({ body: 'Plain' }))).rejects.toThrow('EDITOR_V2_WRITER_REQUIRED');
  });

  it('brings a draft in line with the write it travels with, and refuses one whose body differs', async () => {
    const { context, database } = fixture();
    await seedBook(context, 'book-1');
    const draft = await publishedDraft('doc-1', 'book-1', 'Text', T0);
    await write(documentOf({ title: 'Renamed', updatedAt: '2026-03-05T00:00:00.000Z' }), draft);
    const stored = await database.getFirstAsync<{ revision: number; payload_json: string }>(
      "SELECT revision, payload_json FROM editor_v2_drafts WHERE document_id = 'doc-1'",
    );
    expect(stored?.revision).toBe(draft.revision + 1);
    expect(JSON.parse(stored?.payload_json ?? '{}').document).toMatchObject({ title: 'Renamed', updatedAt: '2026-03-05T00:00:00.000Z' });
    expect(await database.getFirstAsync("SELECT 1 AS found FROM sync_records WHERE entity_type = ?", [SYNC_KINDS.proseState]))
      .toBeDefined();
    await expect(write(documentOf({ body: 'Other' }), draft)).rejects.toThrow('INVALID_EDITOR_V2_PROJECTION');
  });
});
