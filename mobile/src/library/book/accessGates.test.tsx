// @vitest-environment happy-dom
import { act } from 'react';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { baseI18nInitialization, i18n } from '@/i18n/i18n';
import { bookPassword } from '@/security/stores';
import { useTestRoot } from '@/testing/reactRoot';
import { BookAccessGate, type BookGateLocks } from './accessGates';

// The application's book PIN store, whose records take the full slow verifier.
vi.setConfig({ testTimeout: 30_000 });
const view = useTestRoot();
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
