import type { Page } from '@playwright/test';

/** Stores these local-storage entries before the page's own scripts run, on the first load of the test only. */
export async function seedOnce(page: Page, entries: Record<string, string>): Promise<void> {
  await page.addInitScript(({ entries }) => {
    if (sessionStorage.getItem('seeded')) return;
    sessionStorage.setItem('seeded', '1');
    for (const [key, value] of entries) localStorage.setItem(key, value);
  }, { entries: Object.entries(entries) });
}

/** The identity of an onboarded test device. */
export const IDENTITY = { id: 'library-1', status: 'active', displayUid: '12345678' };

/** The local-storage key of a preference. */
export const pref = (key: string) => `tavrin.preferences.${key}`;

/** The guides of the home and book screens, seen so they do not stand over the controls. */
export const LIBRARY_GUIDES = ['home', 'bookForm', 'book', 'storyList', 'bookSettings'];

export interface OnboardedDevice {
  /** Guides already seen. */
  seenGuides?: readonly string[];
  /** The test hook object through which a test reaches the screens' content store. */
  hooks?: boolean;
  /** Further entries. */
  extra?: Record<string, string>;
}

/** An onboarded device, stored before the page's own scripts run on the first load of the test. */
export async function seedOnboardedDevice(page: Page, { seenGuides, hooks = false, extra = {} }: OnboardedDevice = {}): Promise<void> {
  if (hooks) {
    await page.addInitScript(() => {
      Object.defineProperty(window, '__TAVRIN_TEST_HOOKS__', { value: {}, configurable: true });
    });
  }
  await seedOnce(page, {
    [pref('identity.current')]: JSON.stringify(IDENTITY),
    [pref('library.onboarding-complete')]: 'true',
    ...(seenGuides ? { [pref('guidance.coachmarks.v1')]: JSON.stringify({ completed: seenGuides, suppressed: [] }) } : {}),
    ...extra,
  });
}

/** Stored fields of a book or document a test needs; the rest take a test's defaults. */
type Stored = Record<string, unknown> & { readonly id: string };

/**
 * Stores books and documents through the screens' own content store (the page must be open, seeded with
 * `hooks`). Times default to one fixed morning; documents have no pictures unless given.
 */
export async function storeContent(page: Page, { books = [], documents = [] }: { books?: Stored[]; documents?: Stored[] }): Promise<void> {
  await page.evaluate(async ({ books, documents }) => {
    type Store = { saveBook(book: object): Promise<void>; saveDocument(document: object): Promise<void> };
    const hooks = (window as unknown as { __TAVRIN_TEST_HOOKS__: { content: () => Promise<Store> } }).__TAVRIN_TEST_HOOKS__;
    const store = await hooks.content();
    const at = '2026-03-01T09:00:00.000Z';
    for (const book of books) await store.saveBook({ createdAt: at, updatedAt: at, ...book });
    for (const document of documents) await store.saveDocument({ imageAttachmentIds: [], createdAt: at, updatedAt: at, ...document });
  }, { books, documents });
}
