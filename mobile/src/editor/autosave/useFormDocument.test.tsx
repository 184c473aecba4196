// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { plainDocument, seedDocument } from '@/content/editorTesting';
import { useContentFixture } from '@/content/testing';
import { EditorContentProvider } from '@/editor/editorContent';
import { LifecycleProvider } from '@/lifecycle/Lifecycle';
import { type DocumentRecord, nextDocumentTimestamp } from '@/records';
import { useTestRoot } from '@/testing/reactRoot';
import type { SqliteContentStore } from '@/content';
import { type FormModelBase, modelAdapter } from './modelAdapter';
import { type FormDocument, useFormDocument } from './useFormDocument';

const fixture = useContentFixture();
const view = useTestRoot();
afterEach(() => localStorage.clear());

// One line of text is the whole model; the write saves it over the stored document.
const line: FormModelBase<string> = { read: (body) => body, write: (text) => text, empty: () => '' };
const adapter = modelAdapter<string>(line, async (store, base, update, title) => {
  const stored = (await store.getDocument(base.id)) ?? base;
  const next: DocumentRecord = { ...stored, body: update(stored.body), title: title ?? stored.title, updatedAt: nextDocumentTimestamp(stored.updatedAt) };
  await (store as SqliteContentStore).saveDocument(next);
  return next;
});

async function renderForm(): Promise<{ current?: FormDocument<string> }> {
  await seedDocument(fixture().context, plainDocument({ body: 'morning' }));
  const seen: { current?: FormDocument<string> } = {};
  function Form() {
    seen.current = useFormDocument(plainDocument({ body: 'morning' }), adapter);
    return null;
  }
  await act(async () =>
    view.root.render(
      <LifecycleProvider>
        <EditorContentProvider getStore={async () => fixture().store}>
          <Form />
        </EditorContentProvider>
      </LifecycleProvider>,
    ),
  );
  return seen;
}

async function storedBodyBecomes(body: string): Promise<void> {
  for (let round = 0; round < 100; round += 1) {
    if ((await fixture().store.getDocument('doc-1'))?.body === body) return;
    await act(() => new Promise((resolve) => setTimeout(resolve, 5)));
  }
  expect((await fixture().store.getDocument('doc-1'))?.body).toBe(body);
}

describe('form document hook', () => {
  it('saves at once when the window loses focus, before the autosave would', async () => {
    const form = await renderForm();
    await act(async () => form.current!.change(() => 'morning and evening'));
    expect(form.current).toMatchObject({ data: 'morning and evening', busy: true, ready: true });
    const changedAt = Date.now();
    await act(async () => window.dispatchEvent(new Event('blur')));
    await storedBodyBecomes('morning and evening');
    expect(Date.now() - changedAt).toBeLessThan(600);
  });

  it('saves what is pending when the screen goes', async () => {
    const form = await renderForm();
    await act(async () => form.current!.changeWithTitle((text) => `${text}, noon`, 'Day'));
    await act(async () => view.root.render(null));
    await storedBodyBecomes('morning, noon');
    expect((await fixture().store.getDocument('doc-1'))?.title).toBe('Day');
  });
});
