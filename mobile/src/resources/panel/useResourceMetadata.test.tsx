// @vitest-environment happy-dom
import { act } from 'react';
import { describe, expect, it } from 'vitest';
import type { Resource } from '@/resources/catalog';
import { useTestRoot } from '@/testing/reactRoot';
import { type ResourceMetadataFields, normalizedTag, useResourceMetadata } from './useResourceMetadata';

const view = useTestRoot();

const entry = (id: string, fields: Partial<Resource> = {}): Resource => ({
  id, title: id, kind: 'note', location: '', mimeType: 'text/plain', notes: '', updatedAt: '2026-01-01T00:00:00.000Z', bookIds: [], favorite: false, ...fields,
});

/** A catalogue in memory that answers like the model: merges the fields, or refuses while `refusing`. */
function catalogue(initial: Resource[]) {
  const store = {
    items: initial,
    refusing: false,
    /** The model reloads later: a save leaves the listed entries as they were. */
    lagging: false,
    calls: [] as Array<[string, ResourceMetadataFields]>,
    waiters: [] as Array<() => void>,
    async update(id: string, fields: ResourceMetadataFields) {
      store.calls.push([id, fields]);
      store.waiters.splice(0).forEach((wake) => wake());
      if (store.refusing) return false;
      if (!store.lagging) store.items = store.items.map((item) => (item.id === id ? { ...item, ...fields } : item));
      return true;
    },
    /** Resolves at the next update call. */
    nextCall: () => new Promise<void>((resolve) => store.waiters.push(resolve)),
  };
  return store;
}

type Metadata = ReturnType<typeof useResourceMetadata>;

function mount(store: ReturnType<typeof catalogue>, id: string) {
  const current = { value: undefined as unknown as Metadata };
  function Probe({ resourceId }: { resourceId: string }) {
    current.value = useResourceMetadata(store.items.find((item) => item.id === resourceId), store.update);
    return null;
  }
  const render = (resourceId: string) => act(() => view.root.render(<Probe resourceId={resourceId} />));
  render(id);
  return { current, render };
}

describe('resource metadata', () => {
  it.each([['##x', 'x'], ['  # plot twist ', 'plot twist'], ['x#', 'x#'], ['###', '']])('the tag %j is stored as %j', (typed, stored) => {
    expect(normalizedTag(typed)).toBe(stored);
  });

  it('stores a tag typed with two leading "#" without them, once, and empties the field', async () => {
    const store = catalogue([entry('r1', { tags: ['x'] }), entry('r2')]);
    const { current, render } = mount(store, 'r2');
    act(() => current.value.setTagDraft('##x'));
    await act(() => current.value.addTag());
    render('r2');
    expect(store.items[1].tags).toEqual(['x']);
    expect(current.value.tagDraft).toBe('');
    act(() => current.value.setTagDraft('#x'));
    await act(() => current.value.addTag());
    expect(store.calls.at(-1)).toEqual(['r2', { tags: ['x'] }]);
  });

  it('saves a memo typed just before the panel closes', async () => {
    const store = catalogue([entry('r1', { memo: 'old' })]);
    const { current } = mount(store, 'r1');
    expect(current.value.memo).toBe('old');
    act(() => current.value.changeMemo('the villain lies'));
    expect(current.value.memoState).toBe('saving');
    const saved = store.nextCall();
    await act(async () => view.root.unmount());
    await saved;
    expect(store.calls).toEqual([['r1', { memo: 'the villain lies' }]]);
    view.root = (await import('react-dom/client')).createRoot(view.host);
  });

  it('saves the pending memo of the entry left when another one is selected, and shows the new one\'s', async () => {
    const store = catalogue([entry('r1'), entry('r2', { memo: 'second' })]);
    const { current, render } = mount(store, 'r1');
    act(() => current.value.changeMemo('first'));
    const saved = store.nextCall();
    render('r2');
    await saved;
    expect(store.calls).toEqual([['r1', { memo: 'first' }]]);
    expect(current.value.memo).toBe('second');
  });

  it('keeps the saved memo while the model still lists the old one, and follows a later change from elsewhere', async () => {
    const store = catalogue([entry('r1', { memo: 'old' })]);
    const { current, render } = mount(store, 'r1');
    store.lagging = true;
    act(() => current.value.changeMemo('new'));
    await act(async () => current.value.saveMemoNow());
    await act(async () => undefined);
    expect(current.value.memoState).toBe('saved');
    expect(current.value.memo).toBe('new');
    store.items = [entry('r1', { memo: 'from another device' })];
    render('r1');
    expect(current.value.memo).toBe('from another device');
  });

  it('reports a refused save and saves again on retry', async () => {
    const store = catalogue([entry('r1')]);
    const { current, render } = mount(store, 'r1');
    store.refusing = true;
    act(() => current.value.changeMemo('draft'));
    await act(async () => current.value.saveMemoNow());
    await act(async () => undefined);
    expect(current.value.memoState).toBe('error');
    expect(current.value.memo).toBe('draft');
    store.refusing = false;
    await act(async () => current.value.retryMemo());
    await act(async () => undefined);
    render('r1');
    expect(current.value.memoState).toBe('saved');
    expect(store.items[0].memo).toBe('draft');
  });
});
