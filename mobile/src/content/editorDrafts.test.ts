import { createHash } from 'node:crypto';
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { type EditorDraftStore, type EditorV2Draft, rememberJsonBytes, rememberStringJsonBytes } from '@/editor/drafts';
import type { DocumentRecord } from '@/records';
import { SYNC_KINDS, hashJson, persistEditorV2Draft, readSyncRecord } from '@/sync/store';
import { writeDocument } from './documentWrite';
import { BOOK, DOC, T1, T2, expectRefusedUnchanged, firstDraft, nextDraft, plainDocument, proseOf, seedDocument } from './editorTesting';
import { REPLICA, T0, seedBook, useContentFixture } from './testing';

const fixture = useContentFixture();

// The document as the editor opened it, with its first draft published into it (live time T1).
async function publishedFirstDraft(): Promise<EditorV2Draft> {
  const { context, store } = fixture();
  await seedDocument(context);
  const draft = await firstDraft(plainDocument(), 'Typed');
  await store.saveEditorV2Draft(draft, null, draft.document, T0);
  return draft;
}

// A draft stored as it is, without the save's checks (an older release, a sync pass or a broken file).
async function storeDraftAsIs(draft: EditorV2Draft, documentId = draft.documentId): Promise<void> {
  const { database } = fixture();
  await database.withExclusiveTransactionAsync((transaction) =>
    transaction.runAsync('INSERT INTO editor_v2_drafts (replica_key, document_id, revision, payload_json) VALUES (?, ?, ?, ?)', [
      REPLICA, documentId, draft.revision, JSON.stringify(draft),
    ]),
  );
}

const unpublished = async (revision: number): Promise<EditorV2Draft> => {
  const { published: _published, document: _document, ...draft } = await firstDraft(plainDocument(), 'Local');
  return { ...draft, revision };
};

describe('saving an editor draft', () => {
  it('publishes the first draft into the document, then saves each revision over the one before', async () => {
    const { store, database } = fixture();
    const drafts: Required<Pick<EditorDraftStore, 'getEditorV2Draft' | 'saveEditorV2Draft'>> = store;
    const first = await publishedFirstDraft();
    expect(await drafts.getEditorV2Draft(DOC)).toEqual(first);

    const second = nextDraft(first, 'Typed more', T2);
    await drafts.saveEditorV2Draft(second, 1, second.document, T1);
    expect(await store.getEditorV2Draft(DOC)).toEqual(second);
    expect(await database.getFirstAsync('SELECT body, updated_at FROM documents WHERE id = ?', [DOC]))
      .toEqual({ body: 'Typed more', updated_at: T2 });
    const record = await database.withExclusiveTransactionAsync((transaction) => readSyncRecord(transaction, REPLICA, DOC));
    expect(record?.entity).toMatchObject({ revision: 3, payload: { editorV2: second, body: 'Typed more' } });
    const proseState = await database.getFirstAsync<{ change_id: string }>(
      'SELECT change_id FROM sync_records WHERE entity_type = ?', [SYNC_KINDS.proseState],
    );
    expect(proseState?.change_id).toBe(`prose:${record?.entity.changeId}`);
  });

  it('stores a draft that is not published yet without touching the document', async () => {
    const { context, store, database } = fixture();
    await seedDocument(context);
    const draft = await unpublished(1);
    await store.saveEditorV2Draft(draft, null);
    expect(await store.getEditorV2Draft(DOC)).toEqual(draft);
    expect(await database.getFirstAsync('SELECT body, updated_at FROM documents WHERE id = ?', [DOC])).toEqual({ body: 'Original', updated_at: T0 });
    expect(await database.getFirstAsync('SELECT revision FROM sync_records WHERE entity_id = ?', [DOC])).toEqual({ revision: 1 });
  });

  it.each([
    ['expecting revision 3 when 4 is stored', 4, 3, 4],
    ['saving revision 5 over stored revision 3', 3, 3, 5],
    ['expecting no draft when one is stored', 1, null, 1],
    ['expecting a draft when none is stored', undefined, 1, 2],
  ])('%s fails with "EDITOR_V2_DRAFT_CONFLICT" and writes nothing', async (_case, stored, expected, revision) => {
    const { context, store, database } = fixture();
    await seedDocument(context);
    if (stored !== undefined) {
      const draft = await unpublished(stored);
      await database.withExclusiveTransactionAsync((transaction) => persistEditorV2Draft(transaction, REPLICA, draft));
    }
    const draft = await unpublished(revision);
    await expectRefusedUnchanged(database, () => store.saveEditorV2Draft(draft, expected), 'EDITOR_V2_DRAFT_CONFLICT');
  });

  it('refuses the first draft of a document whose text changed after the editor opened it', async () => {
    const { context, store, database } = fixture();
    await seedDocument(context);
    await database.withExclusiveTransactionAsync((transaction) =>
      writeDocument(transaction, context, plainDocument({ body: 'Changed in another window', updatedAt: T1 })),
    );
    const draft = await firstDraft(plainDocument(), 'Typed');
    await expectRefusedUnchanged(database, () => store.saveEditorV2Draft(draft, null, draft.document, T1), 'REMOTE_CONFLICT');
  });

  it.each<[string, () => Promise<[EditorV2Draft, number | null]>]>([
    ['a first draft whose original no longer hashes to its hash', async () => {
      await seedDocument(fixture().context);
      const first = await firstDraft(plainDocument(), 'Typed');
      return [{ ...first, originalHash: '0'.repeat(64) }, null];
    }],
    ['a draft whose original differs from the stored draft\'s', async () => {
      const first = await publishedFirstDraft();
      const original = { ...first.original, title: 'Rewritten' };
      return [{ ...nextDraft(first, 'Typed', T1), original, originalHash: await hashJson(original) }, 1];
    }],
  ])('refuses %s with "EDITOR_V2_BACKUP_CHANGED"', async (_case, prepare) => {
    const { store, database } = fixture();
    const [draft, expected] = await prepare();
    await expectRefusedUnchanged(database, () => store.saveEditorV2Draft(draft, expected), 'EDITOR_V2_BACKUP_CHANGED');
  });

  it.each<[string, (next: EditorV2Draft) => [EditorV2Draft, DocumentRecord | undefined, string | undefined], string]>([
    ['a projection that differs from the draft\'s document', (next) => [next, { ...(next.document as DocumentRecord), title: 'Other' }, T1],
      'INVALID_EDITOR_V2_PROJECTION'],
    ['a projection of a draft that is not published', (next) => {
      const { published: _published, ...draft } = next;
      return [draft, next.document, T1];
    }, 'INVALID_EDITOR_V2_PROJECTION'],
    ['a projection over a document updated after the editor read it', (next) => [next, next.document, T0], 'REMOTE_CONFLICT'],
    ['a projection of another document', (next) => [next, { ...(next.document as DocumentRecord), id: 'doc-2' }, T1], 'REMOTE_CONFLICT'],
    ['a published draft, without projection, whose document is not the stored one', (next) => [next, undefined, undefined],
      'REMOTE_CONFLICT'],
  ])('refuses %s and writes nothing', async (_case, make, message) => {
    const { store, database } = fixture();
    const first = await publishedFirstDraft();
    const [draft, published, expectedTime] = make(nextDraft(first, 'Typed more', T2));
    await expectRefusedUnchanged(database, () => store.saveEditorV2Draft(draft, 1, published, expectedTime), message);
  });

  it('keeps the replaced published draft as a prose backup when the prose changed, once per content', async () => {
    const { store, database } = fixture();
    const first = await publishedFirstDraft();
    // The stored document already is the projection: only the prose moves on.
    const second: EditorV2Draft = { ...first, revision: 2, snapshot: proseOf('Typed', 2) };
    await store.saveEditorV2Draft(second, 1);
    await store.saveEditorV2Draft({ ...second, revision: 3 }, 2);

    const backups = await database.getAllAsync<{ payload_json: string; pending: number }>(
      'SELECT payload_json, pending FROM sync_records WHERE entity_type = ?', [SYNC_KINDS.proseBackup],
    );
    expect(backups.map((row) => ({ pending: row.pending, draft: JSON.parse(row.payload_json).draft }))).toEqual([{ pending: 1, draft: first }]);
    expect(await store.getEditorV2Draft(DOC)).toEqual({ ...second, revision: 3 });
  });

  it('creates a document made in the editor together with its published draft', async () => {
    const { context, store, database } = fixture();
    await seedBook(context, BOOK);
    const original = plainDocument({ id: 'doc-new', body: '' });
    const draft = await firstDraft(original, 'Fresh');
    await store.saveEditorV2Draft(draft, null, draft.document, original.updatedAt, original);

    expect(await store.getEditorV2Draft('doc-new')).toEqual(draft);
    expect(await database.getFirstAsync('SELECT body, updated_at FROM documents WHERE id = ?', ['doc-new']))
      .toEqual({ body: 'Fresh', updated_at: T1 });
    const record = await database.withExclusiveTransactionAsync((transaction) => readSyncRecord(transaction, REPLICA, 'doc-new'));
    expect(record?.entity.payload).toMatchObject({ editorV2: draft, body: 'Fresh' });
  });

  it.each([
    ['an id a removed document had', 'DOCUMENT_REMOVED', async (original: DocumentRecord) => {
      const { context, database } = fixture();
      await seedDocument(context, original);
      await database.runAsync('UPDATE documents SET deleted_at = ? WHERE id = ?', [T0, original.id]);
      return { draft: await firstDraft(original, 'Fresh'), given: original, expected: null };
    }],
    ['an original other than the draft\'s', 'EDITOR_V2_BACKUP_CHANGED', async (original: DocumentRecord) => ({
      draft: await firstDraft(original, 'Fresh'), given: { ...original, title: 'Other' }, expected: null,
    })],
    ['no original to create', 'DOCUMENT_REMOVED', async (original: DocumentRecord) => ({
      draft: await firstDraft(original, 'Fresh'), given: undefined, expected: null,
    })],
    ['an expected revision', 'DOCUMENT_REMOVED', async (original: DocumentRecord) => ({
      draft: { ...(await firstDraft(original, 'Fresh')), revision: 2 }, given: original, expected: 1,
    })],
  ])('refuses a new document with %s', async (_case, message, prepare) => {
    const { context, store, database } = fixture();
    await seedBook(context, BOOK);
    const { draft, given, expected } = await prepare(plainDocument({ id: 'doc-new' }));
    await expectRefusedUnchanged(
      database,
      () => store.saveEditorV2Draft(draft, expected, draft.document, T0, given),
      message,
    );
  });
});

describe('reading an editor draft', () => {
  it('answers nothing without a draft and refuses a broken or misfiled one', async () => {
    const { context, store } = fixture();
    await seedDocument(context);
    await seedDocument(context, plainDocument({ id: 'doc-2' }));
    expect(await store.getEditorV2Draft(DOC)).toBeUndefined();

    const draft = await firstDraft(plainDocument(), 'Typed');
    await storeDraftAsIs({ ...draft, originalHash: 'f'.repeat(64) });
    await expect(store.getEditorV2Draft(DOC)).rejects.toMatchObject({ message: 'EDITOR_V2_BACKUP_CHANGED' });
    await storeDraftAsIs(draft, 'doc-2');
    await expect(store.getEditorV2Draft('doc-2')).rejects.toMatchObject({ message: 'INVALID_EDITOR_V2_DRAFT' });
  });
});

describe('records written from kept UTF-8', () => {
  const utf8 = (text: string) => new TextEncoder().encode(text);
  const hex = (text: string) => Buffer.from(utf8(text)).toString('hex');
  // Short texts and texts long enough to be bound as bytes, any characters (lone surrogates, U+FEFF) included.
  const text = fc.oneof(
    fc.string({ unit: 'binary' }),
    fc.string({ unit: 'binary', minLength: 1 }).map((piece) => `\ufeff${piece.repeat(Math.ceil(70_000 / piece.length))}`),
  );

  it('stores the UTF-8 of the JSON text of each draft, record and recovery, and hashes those bytes', async () => {
    const { store, database } = fixture();
    let draft = await publishedFirstDraft();
    let live = draft.document!.updatedAt;
    const stored = async (sql: string) => (await database.getFirstAsync<{ stored: string; hash?: string }>(sql, [DOC]))!;
    await fc.assert(
      fc.asyncProperty(text, fc.boolean(), async (body, fromWorker) => {
        const next = nextDraft(draft, body, new Date(Date.parse(live) + 1000).toISOString());
        // As the projection worker hands them over, or made here where no worker runs.
        if (fromWorker) {
          rememberJsonBytes(next.snapshot, utf8(JSON.stringify(next.snapshot)));
          rememberStringJsonBytes(body, utf8(JSON.stringify(body)));
        }
        await store.writeEditorV2Recovery({
          sessionId: 's1', documentId: DOC, baseRevision: draft.revision, createdAt: T1, snapshot: next.snapshot, document: next.document!,
        });
        const [recovery] = await store.listEditorV2Recoveries(DOC);
        expect((await stored("SELECT lower(hex(payload_json)) AS stored FROM editor_v2_recoveries WHERE document_id = ?")).stored)
          .toBe(hex(JSON.stringify(recovery)));

        await store.saveEditorV2Draft(next, draft.revision, next.document, live);
        expect(await store.getEditorV2Draft(DOC)).toEqual(next);
        expect((await stored('SELECT lower(hex(payload_json)) AS stored FROM editor_v2_drafts WHERE document_id = ?')).stored)
          .toBe(hex(JSON.stringify(next)));
        const record = (await database.withExclusiveTransactionAsync((transaction) => readSyncRecord(transaction, REPLICA, DOC)))!;
        const row = await stored('SELECT lower(hex(payload_json)) AS stored, content_hash AS hash FROM sync_records WHERE entity_id = ?');
        const payload = JSON.stringify(record.entity.payload);
        expect(row.stored).toBe(hex(payload));
        expect(row.hash).toBe(createHash('sha256').update(payload, 'utf8').digest('hex'));
        const state = (await database.getFirstAsync<{ stored: string; hash: string }>(
          'SELECT lower(hex(payload_json)) AS stored, content_hash AS hash FROM sync_records WHERE entity_type = ?', [SYNC_KINDS.proseState],
        ))!;
        const statePayload = Buffer.from(state.stored, 'hex').toString('utf8');
        expect(JSON.parse(statePayload)).toMatchObject({ draft: JSON.parse(JSON.stringify(next)) });
        expect(state.hash).toBe(createHash('sha256').update(statePayload, 'utf8').digest('hex'));
        draft = next;
        live = next.document!.updatedAt;
      }),
      { numRuns: 20 },
    );
  }, 120_000);
});
