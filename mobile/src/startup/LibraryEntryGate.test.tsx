// @vitest-environment happy-dom
// The gate over the real preference store, with an identity whose answers the test releases.
import { act } from 'react';
import { createMemoryRouter, RouterProvider, useLocation } from 'react-router';
import { beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { baseI18nInitialization, i18n } from '@/i18n/i18n';
import { preferencesStorage } from '@/storage';
import { useTestRoot } from '@/testing/reactRoot';
import {
  LibraryEntryGate, ONBOARDING_COMPLETE_KEY, ONBOARDING_INTENT_KEY, ONBOARDING_RESULT_KEY, ONBOARDING_RETURN_KEY, RENEWAL_RECOVERY_PROVIDER_KEY,
  type EntryIdentity,
} from './LibraryEntryGate';

const view = useTestRoot();

beforeAll(async () => {
  await baseI18nInitialization;
  await i18n.changeLanguage('en');
});
beforeEach(() => localStorage.clear());

/** An identity whose loads wait until the test answers them, oldest first or in any order. */
function heldIdentity() {
  const waiting: ((value: unknown) => void)[] = [];
  const load = () => new Promise<unknown>((resolve) => waiting.push(resolve));
  const identity: EntryIdentity = { restoreCompleted: load, loadNewLibrary: load };
  return { identity, waiting };
}

function Where() {
  return <span data-testid="where">{useLocation().pathname}</span>;
}

async function renderGate(path: string, identity: EntryIdentity) {
  const router = createMemoryRouter([
    { path: '/onboarding/*', element: <Where /> },
    { path: '*', element: <LibraryEntryGate identity={identity}><Where /></LibraryEntryGate> },
  ], { initialEntries: [path] });
  await act(async () => view.root.render(<RouterProvider router={router} />));
  return router;
}

const settle = () => act(async () => { await new Promise((resolve) => setTimeout(resolve, 10)); });
const where = () => view.host.querySelector('[data-testid="where"]')?.textContent;

describe('LibraryEntryGate', () => {
  it('keeps the newest path when an older check finishes last', async () => {
    // A stored result makes each check wait for the new library's identity.
    await preferencesStorage.set(ONBOARDING_RESULT_KEY, '{}');
    const { identity, waiting } = heldIdentity();
    const router = await renderGate('/search', identity);
    await settle();
    await act(async () => { await router.navigate('/trash'); });
    await settle();
    expect(waiting).toHaveLength(2);
    // The check of /trash answers first, the superseded check of /search after it.
    await act(async () => waiting[1](null));
    await settle();
    await act(async () => waiting[0](null));
    await settle();
    expect(await preferencesStorage.get(ONBOARDING_RETURN_KEY)).toBe('/trash');
    expect(where()).toBe('/onboarding');
  });

  it('stores no return path for the renewal recovery redirect of an allowed device', async () => {
    await preferencesStorage.set(ONBOARDING_COMPLETE_KEY, 'true');
    await preferencesStorage.set(ONBOARDING_INTENT_KEY, 'restore');
    await preferencesStorage.set(RENEWAL_RECOVERY_PROVIDER_KEY, 'google-drive');
    const { identity, waiting } = heldIdentity();
    await renderGate('/book/b1', identity);
    await settle();
    await act(async () => waiting[0]({ id: 'library-1' }));
    await settle();
    expect(where()).toBe('/onboarding/provider');
    expect(await preferencesStorage.get(ONBOARDING_RETURN_KEY)).toBeNull();
  });

  it.each([
    ['a fresh device', {}, '/onboarding', '/search'],
    ['an onboarded device with its identity', { [ONBOARDING_COMPLETE_KEY]: 'true' }, '/search', null],
  ])('sends %s on /search to the right place and stores the right return path', async (_name, stored, destination, returnPath) => {
    for (const [key, value] of Object.entries(stored)) await preferencesStorage.set(key, value);
    const { identity, waiting } = heldIdentity();
    await renderGate('/search', identity);
    await settle();
    await act(async () => waiting.forEach((answer) => answer({ id: 'library-1' })));
    await settle();
    expect(where()).toBe(destination);
    expect(await preferencesStorage.get(ONBOARDING_RETURN_KEY)).toBe(returnPath);
  });
});
