// @vitest-environment happy-dom
// The document menu's resource rows over a real content store and the real catalogue: add, add what another
// view added meanwhile, open the reference in the right resources route, remove, and a failure.
import { act } from 'react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { LocalContentProvider } from '@/content';
import { T0, seedBook, useContentFixture } from '@/content/testing';
import { baseI18nInitialization, i18n } from '@/i18n/i18n';
import { addDocumentReference, resourceStorageKey, writeResources } from '@/resources/catalog';
import { preferencesStorage } from '@/storage';
import { useTestRoot } from '@/testing/reactRoot';
import { DocumentResourceAction } from './DocumentResourceAction';

// The library is local and ready from the start, under one library identity.
vi.mock('@/sync/context/SyncProvider', () => ({ useSync: () => ({ ready: true, remoteContentRevision: 0, providerKind: null, connection: { kind: 'disconnected' } }) }));
vi.mock('@/identity', async (original) => ({ ...(await original<object>()), restoreCompletedMobileIdentity: async () => ({ id: 'library-1' }) }));

const view = useTestRoot();
const fixture = useContentFixture();
const eventually = (check: () => unknown) => vi.waitFor(check, { timeout: 10_000, interval: 20 });
const t = (key: string) => i18n.t(key);

async function seed() {
  const { context, store } = fixture();
  await seedBook(context, 'novel');
  await seedBook(context, 'notes');
  await store.saveDocument({ id: 'd 1', bookId: 'novel', title: 'Chapter', body: 'text', imageAttachmentIds: [], createdAt: T0, updatedAt: T0 });
}

/** Writes a reference straight to the store, as another window would: this view is not told. */
const referenceBehindTheView = (bookId: string) => writeResources(
  { repository: fixture().store, device: preferencesStorage }, resourceStorageKey('library-1'),
  (list) => addDocumentReference(list, { id: 'd 1', bookId, title: 'Chapter' }, T0),
);

async function open(documentId = 'd 1') {
  const router = createMemoryRouter([
    { path: '/note/:id', element: <DocumentResourceAction document={{ id: documentId, bookId: 'novel' }} /> },
    { path: '*', element: <p data-testid="elsewhere" /> },
  ], { initialEntries: ['/note/x'] });
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  await act(async () => view.root.render(
    <QueryClientProvider client={client}>
      <LocalContentProvider getContentStore={async () => fixture().store}><RouterProvider router={router} /></LocalContentProvider>
    </QueryClientProvider>,
  ));
  return router;
}

const row = (key: string) => [...document.querySelectorAll<HTMLButtonElement>('button.kit-settings-row')].find((button) => button.textContent === t(key));
const enabledRow = async (key: string) => {
  let found: HTMLButtonElement | undefined;
  await eventually(() => {
    found = row(key);
    expect(found?.disabled).toBe(false);
  });
  return found!;
};
const press = (button: HTMLButtonElement) => act(async () => button.click());
const live = () => document.querySelector('[aria-live="polite"]')?.textContent;

beforeAll(async () => {
  await baseI18nInitialization;
  await i18n.changeLanguage('en');
});
beforeEach(() => localStorage.clear());

describe('the document resource rows', () => {
  it('adds the document, opens its reference in the book\'s resources, and removes it everywhere', async () => {
    await seed();
    const router = await open();
    expect(row('resourceReferences.openReference')).toBeUndefined();
    await press(await enabledRow('resourceReferences.add'));
    await eventually(() => expect(live()).toBe(t('resourceReferences.added')));
    await enabledRow('resourceReferences.removeEverywhere');
    expect(document.body.textContent).toContain(t('resourceReferences.removalHint'));
    expect(row('resourceReferences.add')).toBeUndefined();

    await press(await enabledRow('resourceReferences.removeEverywhere'));
    await eventually(() => expect(live()).toBe(t('resourceReferences.removed')));
    await enabledRow('resourceReferences.add');
    expect(row('resourceReferences.openReference')).toBeUndefined();
    expect(router.state.location.pathname).toBe('/note/x');
  });

  it('says the document is there already when another window added it meanwhile', async () => {
    await seed();
    await open();
    const add = await enabledRow('resourceReferences.add');
    await referenceBehindTheView('novel');
    await press(add);
    await eventually(() => expect(live()).toBe(t('resourceReferences.exists')));
    await enabledRow('resourceReferences.openReference');
  });

  it.each([
    { linkedTo: 'novel', path: '/book/novel/resources' },
    { linkedTo: 'notes', path: '/resources' },
  ])('opens a reference linked to $linkedTo in $path with the id in the query', async ({ linkedTo, path }) => {
    await seed();
    await referenceBehindTheView(linkedTo);
    const router = await open();
    await press(await enabledRow('resourceReferences.openReference'));
    expect(router.state.location.pathname).toBe(path);
    expect(new URLSearchParams(router.state.location.search).get('resourceId')).toBe('document-ref-d 1');
    expect(router.state.location.search).toBe('?resourceId=document-ref-d%201');
  });

  it('shows the resources error when the document cannot be added', async () => {
    await seed();
    await open('gone');
    await press(await enabledRow('resourceReferences.add'));
    await eventually(() => expect(document.querySelector('[role="alert"]')?.textContent).toBe(t('resources.error')));
    expect(live()).toBe('');
  });
});
