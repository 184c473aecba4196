import 'fake-indexeddb/auto';
import fc from 'fast-check';
import { IDBFactory } from 'fake-indexeddb';
import { describe, expect, it } from 'vitest';
import { openRecoveryJournal } from '@/database';
import type { EditorV2Recovery } from '@/editor/drafts';
import { DOC, T1, T2, expectRefusedUnchanged, firstDraft, plainDocument, proseOf, seedDocument } from './editorTesting';
import { SqliteContentStore } from './SqliteContentStore';
import { DEVICE, REPLICA, T0, seedImageBytes, useContentFixture } from './testing';

const fixture = useContentFixture();

const recoveryOf = (sessionId: string, createdAt: string, more: Partial<EditorV2Recovery> = {}): EditorV2Recovery => ({
  sessionId,
  documentId: DOC,
  baseRevision: 1,
  createdAt,
  snapshot: proseOf('Unsaved'),
  document: plainDocument({ body: 'Unsaved', updatedAt: createdAt }),
  ...more,
});

async function sessionReferences(sessionId: string): Promise<string[]> {
  const rows = await fixture().database.getAllAsync<{ content_hash: string }>(
    'SELECT content_hash FROM editor_v2_recovery_refs WHERE document_id = ? AND session_id = ? ORDER BY content_hash',
    [DOC, sessionId],
  );
  return rows.map((row) => row.content_hash);
}

describe('recovery copies', () => {
  it('refuses a recovery of a document without a stored draft and writes nothing', async () => {
    const { context, store, database } = fixture();
    await seedDocument(context);
    await expectRefusedUnchanged(database, () => store.writeEditorV2Recovery(recoveryOf('v2-1-a', T1)), 'DOCUMENT_REMOVED');
  });

  it('keeps each session\'s copy with the images of the draft and of the copy, newest first, until cleared', async () => {
    const { context, store } = fixture();
    const [kept, shown, drawn] = await Promise.all([1, 2, 3].map((n) => seedImageBytes(context, new Uint8Array([n]))));
    const original = plainDocument({ imageAttachmentIds: [kept] });
    await seedDocument(context, original);
    await store.saveEditorV2Draft(await firstDraft(original, 'Typed', { published: undefined, document: undefined }), null);

    const older = recoveryOf('v2-1-older', T1, { document: plainDocument({ imageAttachmentIds: [shown] }), snapshot: proseOf('x', 1, [drawn]) });
    const newer = recoveryOf('v2-2-newer', T2);
    await store.writeEditorV2Recovery(older);
    await store.writeEditorV2Recovery(newer);
    expect(await store.listEditorV2Recoveries(DOC)).toEqual([newer, older]);
    expect(await sessionReferences('v2-1-older')).toEqual([kept, shown, drawn].sort());

    // Writing the same session again replaces its copy and its references.
    const rewritten = { ...older, createdAt: T0, snapshot: proseOf('y') };
    await store.writeEditorV2Recovery(rewritten);
    expect(await store.listEditorV2Recoveries(DOC)).toEqual([newer, rewritten]);
    expect(await sessionReferences('v2-1-older')).toEqual([kept, shown].sort());

    await store.clearEditorV2Recovery(DOC, 'v2-1-older');
    expect(await store.listEditorV2Recoveries(DOC)).toEqual([newer]);
    expect(await sessionReferences('v2-1-older')).toEqual([]);
    expect(await sessionReferences('v2-2-newer')).toEqual([kept]);
  });
});

describe('recovery copies in the journal beside the database', () => {
  const journalStore = () => new SqliteContentStore(fixture().database, REPLICA, DEVICE, openRecoveryJournal(new IDBFactory()));

  it('gives back every copy as it was written, short or long, in any script', async () => {
    await fc.assert(
      fc.asyncProperty(
        fc.string({ unit: fc.constantFrom('a', ' ', 'é', '한', '🙂', '\uD800', '\n', '"', '\\') }),
        fc.integer({ min: 0, max: 70_000 }),
        async (text, padding) => {
          const store = journalStore();
          // Copies of 64 KiB and more are kept as their UTF-8.
          const recovery = recoveryOf('v2-1-a', T1, { snapshot: proseOf(text + 'x'.repeat(padding)) });
          await store.writeEditorV2Recovery(recovery, 1);
          expect(JSON.stringify(await store.listEditorV2Recoveries(DOC))).toBe(JSON.stringify([recovery]));
        },
      ),
      { numRuns: 40 },
    );
  });

  it('writes a copy while a long save holds the database, and lists it with the database\'s, the newest of a session', async () => {
    const { context, database, store: databaseStore } = fixture();
    const store = journalStore();
    await seedDocument(context);
    await store.saveEditorV2Draft(await firstDraft(plainDocument(), 'Typed'), null);
    // A copy written before the journal existed, in the database.
    await databaseStore.writeEditorV2Recovery(recoveryOf('v2-0-old', T0, { document: plainDocument({ body: 'Old' }) }));

    let release = () => undefined as void;
    const held = database.withExclusiveTransactionAsync(() => new Promise<void>((resolve) => {
      release = resolve;
    }));
    await store.writeEditorV2Recovery(recoveryOf('v2-1-a', T1, { document: plainDocument({ body: 'While saving' }) }), 1);
    release();
    await held;

    const bodies = async () => (await store.listEditorV2Recoveries(DOC)).map((recovery) => recovery.document.body);
    await store.writeEditorV2Recovery(recoveryOf('v2-0-old', T2, { document: plainDocument({ body: 'Old, written again' }) }), 1);
    expect(await bodies()).toEqual(['Old, written again', 'While saving']);
    // The session's own clear after a save leaves the database's copies; a discard removes both.
    await store.clearEditorV2Recovery(DOC, 'v2-0-old', 1);
    expect(await bodies()).toEqual(['While saving', 'Old']);
    await store.clearEditorV2Recovery(DOC, 'v2-0-old');
    await store.clearEditorV2Recovery(DOC, 'v2-1-a');
    expect(await store.listEditorV2Recoveries(DOC)).toEqual([]);
  });
});
