// @vitest-environment happy-dom
import { act } from 'react';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { LocalContentProvider } from '@/content';
import { plainDocument, seedDocument } from '@/content/editorTesting';
import { seedBook, useContentFixture } from '@/content/testing';
import { baseI18nInitialization, i18n } from '@/i18n/i18n';
import { bookPassword } from '@/security/stores';
import { useTestRoot } from '@/testing/reactRoot';
import { BookAccessGate, DocumentAccessGate, type BookGateLocks } from './accessGates';

// The document gate waits for sync to be ready; here the library is local and ready from the start.
vi.mock('@/sync/context/SyncProvider', () => ({ useSync: () => ({ ready: true, contentRevision: 0 }) }));

// The application's book PIN store, whose records take the full slow verifier.
vi.setConfig({ testTimeout: 30_000 });
const view = useTestRoot();
const fixture = useContentFixture();
const eventually = (check: () => void) => vi.waitFor(check, { timeout: 15_000, interval: 20 });
let router: ReturnType<typeof createMemoryRouter>;
let opened = 0;

async function open(path: string, locks: BookGateLocks = bookPassword) {
  router = createMemoryRouter([
    { path: '/book/:bookId', element: <Gate locks={locks} /> },
    { path: '/book/:bookId/unlock', element: <p>Unlock page</p> },
  ], { initialEntries: [path] });
  await act(async () => view.root.render(<RouterProvider key={(opened += 1)} router={router} />));
}

function Gate({ locks }: { locks: BookGateLocks }) {
  const bookId = router.state.location.pathname.split('/')[2];
  return <BookAccessGate bookId={bookId} locks={locks}><p>Book page</p></BookAccessGate>;
}

const where = () => router.state.location.pathname + router.state.location.search;
const text = () => document.body.textContent ?? '';

beforeAll(async () => {
  await baseI18nInitialization;
  await i18n.changeLanguage('en');
});
beforeEach(() => {
  localStorage.clear();
  bookPassword.lockAll();
});

describe('the book gate', () => {
  it('opens a book without a PIN', async () => {
    await open('/book/plain');
    await eventually(() => expect(text()).toContain('Book page'));
    expect(where()).toBe('/book/plain');
  });

  it('sends a locked book to its unlock route with the path to return to; once unlocked it opens, and locking again sends it back', async () => {
    await bookPassword.set('b1', '1357');
    await open('/book/b1');
    await eventually(() => expect(where()).toBe('/book/b1/unlock?returnTo=%2Fbook%2Fb1'));
    expect(text()).not.toContain('Book page');

    expect(await bookPassword.unlock('b1', '1357')).toBe(true);
    await open('/book/b1');
    await eventually(() => expect(text()).toContain('Book page'));
    await act(async () => bookPassword.lock('b1'));
    await eventually(() => expect(where()).toBe('/book/b1/unlock?returnTo=%2Fbook%2Fb1'));
  });

  it('shows the check failure with a retry, and opens once the check succeeds', async () => {
    let failing = true;
    const locks: BookGateLocks = {
      exists: async (bookId) => {
        if (failing) throw new Error('SECURITY_RECORD_INVALID');
        return bookPassword.exists(bookId);
      },
      isUnlocked: (bookId) => bookPassword.isUnlocked(bookId),
      subscribe: (listener) => bookPassword.subscribe(listener),
      getRevision: (bookId) => bookPassword.getRevision(bookId),
    };
    await open('/book/plain', locks);
    await eventually(() => expect(text()).toContain('Could not check the lock status.'));
    failing = false;
    const retry = [...document.querySelectorAll('button')].find((button) => button.textContent?.trim() === 'Try again');
    expect(retry).toBeDefined();
    await act(async () => retry?.click());
    await eventually(() => expect(text()).toContain('Book page'));
  });
});

describe('the document gate', () => {
  async function openDocument(path: string) {
    const { store } = fixture();
    router = createMemoryRouter([
      { path: '/note/:noteId/edit', element: <DocumentGate /> },
      { path: '/book/:bookId/unlock', element: <p>Unlock page</p> },
    ], { initialEntries: [path] });
    await act(async () => view.root.render(
      <LocalContentProvider getContentStore={async () => store}>
        <RouterProvider key={(opened += 1)} router={router} />
      </LocalContentProvider>,
    ));
  }

  function DocumentGate() {
    const noteId = decodeURIComponent(router.state.location.pathname.split('/')[2]);
    return <DocumentAccessGate documentId={noteId}><p>Editor page</p></DocumentAccessGate>;
  }

  beforeEach(async () => {
    const { context } = fixture();
    await seedBook(context, 'open-book');
    await seedBook(context, 'vault');
    await seedDocument(context, plainDocument({ id: 'open-doc', bookId: 'open-book' }));
    await seedDocument(context, plainDocument({ id: 'vault-doc', bookId: 'vault' }));
  });

  it('opens a document of a book without a PIN, and says so when the document does not exist', async () => {
    await openDocument('/note/open-doc/edit');
    await eventually(() => expect(text()).toContain('Editor page'));
    expect(where()).toBe('/note/open-doc/edit');

    await openDocument('/note/gone/edit');
    await eventually(() => expect(text()).toContain('Post not found.'));
    expect(text()).not.toContain('Editor page');
  });

  it("sends a document of a locked book to the book's unlock route with its full path, and opens it once the book is unlocked", async () => {
    await bookPassword.set('vault', '2468');
    await openDocument('/note/vault-doc/edit?date=2026-03-01');
    await eventually(() => expect(where()).toBe('/book/vault/unlock?returnTo=%2Fnote%2Fvault-doc%2Fedit%3Fdate%3D2026-03-01'));
    expect(text()).not.toContain('Editor page');

    // What the unlock screen does with the right PIN: unlock, then go back to the path it was given.
    expect(await bookPassword.unlock('vault', '2468')).toBe(true);
    const returnTo = new URLSearchParams(router.state.location.search).get('returnTo') ?? '';
    await act(async () => router.navigate(returnTo, { replace: true }));
    await eventually(() => expect(text()).toContain('Editor page'));
    expect(where()).toBe('/note/vault-doc/edit?date=2026-03-01');

    // Locking the book while its document is open sends it back to the unlock route.
    await act(async () => bookPassword.lock('vault'));
    await eventually(() => expect(where()).toBe('/book/vault/unlock?returnTo=%2Fnote%2Fvault-doc%2Fedit%3Fdate%3D2026-03-01'));
  });
});
