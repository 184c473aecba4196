// @vitest-environment happy-dom
import { StrictMode, act } from 'react';
import { describe, expect, it } from 'vitest';
import { plainDocument, seedDocument } from '@/content/editorTesting';
import { EditorContentProvider } from '@/editor/editorContent';
import { useContentFixture } from '@/content/testing';
import type { DocumentRecord } from '@/records';
import { useTestRoot } from '@/testing/reactRoot';
import { controllerOf, paragraphs } from './fixtures/manuscriptTesting';
import { prepareProseManuscript } from './prepareProseManuscript';
import { type EditorV2Entry, useEditorV2Entry } from './useEditorV2Entry';
import { type ProseV2Manuscript, useProseV2Manuscript } from './useProseV2Manuscript';

const fixture = useContentFixture();
const view = useTestRoot();

/** Renders the entry of `document` and hands the latest entry (and manuscript, once a draft is open) to the test. */
function renderEntry(document: DocumentRecord, isNew = false, strict = false) {
  const seen: { entry?: EditorV2Entry; manuscript?: ProseV2Manuscript } = {};
  const getStore = async () => fixture().store;
  function Manuscript({ entry }: { entry: EditorV2Entry }) {
    seen.manuscript = useProseV2Manuscript(entry.draft!);
    return null;
  }
  function Entry() {
    const entry = useEditorV2Entry(document, isNew);
    seen.entry = entry;
    return entry.draft ? <Manuscript entry={entry} /> : null;
  }
  return {
    seen,
    leave: () => act(async () => view.root.render(null)),
    mount: () => {
      const tree = (
        <EditorContentProvider getStore={getStore}>
          <Entry />
        </EditorContentProvider>
      );
      return act(async () => view.root.render(strict ? <StrictMode>{tree}</StrictMode> : tree));
    },
  };
}

/** Lets the store's work and React's updates run until `done` holds, looking again with `look` each round. */
async function settle(done: () => boolean, look: () => Promise<void> = async () => undefined): Promise<void> {
  for (let round = 0; round < 200 && !done(); round += 1) {
    await act(() => new Promise((resolve) => setTimeout(resolve, 5)));
    await look();
  }
  expect(done()).toBe(true);
}

describe('opening a document in the editor', () => {
  it('creates the draft of a document opened the first time, with no recoveries', async () => {
    await seedDocument(fixture().context, plainDocument({ body: 'Opened' }));
    const { seen, mount } = renderEntry(plainDocument({ body: 'Opened' }));
    await mount();
    await settle(() => Boolean(seen.entry?.draft));
    expect(seen.entry).toMatchObject({ recoveries: [], error: false, draft: { revision: 1, published: true } });
    expect(await fixture().store.getEditorV2Draft('doc-1')).toEqual(seen.entry?.draft);
  });

  it.each([false, true])('writes nothing for a new document, saves the first checkpoint and flushes a title change when it leaves (double mount: %s)', async (strict) => {
    await seedDocument(fixture().context, plainDocument({ id: 'elsewhere' }));
    const fresh = plainDocument({ id: 'doc-new', body: '', title: '' });
    const { seen, mount, leave } = renderEntry(fresh, true, strict);
    await mount();
    await settle(() => seen.manuscript !== undefined);
    expect(seen.entry?.draft?.transient).toBe(true);
    expect(await fixture().store.getDocument('doc-new')).toBeUndefined();

    await act(() => seen.manuscript!.onCheckpoint(paragraphs(['First words'], 1)));
    expect(await fixture().store.getDocument('doc-new')).toMatchObject({ body: 'First words' });
    expect(seen.manuscript?.persisted).toBe(true);

    // A title change waits for the debounce; leaving the screen saves it anyway.
    await act(() => seen.manuscript!.updateMetadata({ title: 'Named on the way out' }));
    await leave();
    let title: string | undefined;
    await settle(() => title === 'Named on the way out', async () => {
      title = (await fixture().store.getDocument('doc-new'))?.title;
    });
  });

  it('offers the recoveries of a draft; a restore that meets a newer draft fails, shows it and keeps the recovery', async () => {
    const document = plainDocument({ body: 'Saved' });
    await seedDocument(fixture().context, document);
    const draft = await prepareProseManuscript(fixture().store, document, { isNew: false, deferCreation: false, synchronize: true });
    await controllerOf(fixture(), draft).keepRecovery(paragraphs(['Unsaved words'], 3));
    const { seen, mount } = renderEntry((await fixture().store.getDocument('doc-1'))!);
    await mount();
    await settle(() => (seen.entry?.recoveries.length ?? 0) > 0);
    expect(seen.entry?.recoveries.map((recovery) => recovery.document.body)).toEqual(['Unsaved words']);

    // Another window saves meanwhile.
    await controllerOf(fixture(), draft).onCheckpoint(paragraphs(['Other window'], 1));
    let restored: boolean | undefined;
    await act(async () => {
      restored = await seen.entry!.restoreRecovery(seen.entry!.recoveries[0]);
    });
    expect(restored).toBe(false);
    expect(seen.entry).toMatchObject({ error: true, draft: { revision: 2 } });
    expect(seen.entry?.recoveries).toHaveLength(1);

    // Against the draft now shown, it succeeds and the recovery goes.
    await act(async () => {
      restored = await seen.entry!.restoreRecovery(seen.entry!.recoveries[0]);
    });
    expect(restored).toBe(true);
    expect(seen.entry).toMatchObject({ error: false, recoveries: [], draft: { revision: 3 } });
    expect((await fixture().store.getDocument('doc-1'))?.body).toBe('Unsaved words');
    expect(await fixture().store.listEditorV2Recoveries('doc-1')).toEqual([]);
  });

  it('offers only recoveries that hold something beyond the saved text, and lets the others go', async () => {
    const document = plainDocument({ body: 'Saved' });
    await seedDocument(fixture().context, document);
    const draft = await prepareProseManuscript(fixture().store, document, { isNew: false, deferCreation: false, synchronize: true });
    const same = controllerOf(fixture(), draft);
    await same.keepRecovery(paragraphs(['Saved'], 2));
    const more = controllerOf(fixture(), draft);
    await more.keepRecovery(paragraphs(['Saved and more'], 2));
    const { seen, mount } = renderEntry((await fixture().store.getDocument('doc-1'))!);
    await mount();
    await settle(() => (seen.entry?.recoveries.length ?? 0) > 0);
    expect(seen.entry?.recoveries.map((recovery) => recovery.sessionId)).toEqual([more.sessionId]);
    expect((await fixture().store.listEditorV2Recoveries('doc-1')).map((recovery) => recovery.sessionId)).toEqual([more.sessionId]);
  });

  it('discards a recovery and reports a failed read with a retry', async () => {
    const document = plainDocument({ body: 'Saved' });
    await seedDocument(fixture().context, document);
    const draft = await prepareProseManuscript(fixture().store, document, { isNew: false, deferCreation: false, synchronize: true });
    const keeper = controllerOf(fixture(), draft);
    await keeper.keepRecovery(paragraphs(['Throw away'], 2));
    const { seen, mount } = renderEntry((await fixture().store.getDocument('doc-1'))!);
    await mount();
    await settle(() => (seen.entry?.recoveries.length ?? 0) > 0);
    await act(() => seen.entry!.discardRecovery(keeper.sessionId));
    expect(seen.entry?.recoveries).toEqual([]);
    expect(await fixture().store.listEditorV2Recoveries('doc-1')).toEqual([]);

    // A draft that no longer matches its original's hash cannot be read; nothing is changed, and retry reads again.
    await fixture().database.runAsync("UPDATE editor_v2_drafts SET payload_json = json_set(payload_json, '$.originalHash', ?)", ['0'.repeat(64)]);
    await act(async () => seen.entry!.retry());
    await settle(() => seen.entry?.error === true);
    expect(seen.entry?.draft).toBeUndefined();
  });
});
