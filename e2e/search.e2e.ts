import { expect as baseExpect, test, type Page } from '@playwright/test';
import { APP_ORIGIN } from './origins';

// A fresh profile creates its database on the first start, and each PIN takes a slow key derivation.
const expect = baseExpect.configure({ timeout: 20_000 });
test.describe.configure({ timeout: 120_000 });

const APP = APP_ORIGIN;
const IDENTITY = { id: 'library-1', status: 'active', displayUid: '12345678' };
const pref = (key: string) => `tavrin.preferences.${key}`;

// An onboarded device whose guides were seen; the test hook object gives the test the screens' content store.
async function onboardedDevice(page: Page): Promise<void> {
  await page.addInitScript(() => {
    Object.defineProperty(window, '__TAVRIN_TEST_HOOKS__', { value: {}, configurable: true });
  });
  const entries = {
    [pref('identity.current')]: JSON.stringify(IDENTITY),
    [pref('library.onboarding-complete')]: 'true',
    [pref('guidance.coachmarks.v1')]: JSON.stringify({
      completed: ['home', 'bookForm', 'book', 'storyList', 'bookSettings', 'trash', 'trashRestore'], suppressed: [],
    }),
  };
  await page.addInitScript(({ entries }) => {
    if (sessionStorage.getItem('seeded')) return;
    sessionStorage.setItem('seeded', '1');
    for (const [key, value] of entries) localStorage.setItem(key, value);
  }, { entries: Object.entries(entries) });
}

// The library of a fresh onboarded device in a window of the given height.
async function openLibrary(page: Page, height = 860): Promise<void> {
  await page.setViewportSize({ width: 1280, height });
  await onboardedDevice(page);
  await page.goto(`${APP}/library`);
  await expect(page.getByTestId('home-bookshelf')).toBeVisible();
}

type Seed = { books: { id: string; title: string }[]; documents: { id: string; bookId: string; title: string; body: string }[] };

// Books and documents stored as the app stores them, through the screens' own content store.
async function seed(page: Page, library: Seed): Promise<void> {
  await page.evaluate(async (library) => {
    type Store = { saveBook(book: object): Promise<void>; saveDocument(document: object): Promise<void> };
    const hooks = (window as unknown as { __TAVRIN_TEST_HOOKS__: { content: () => Promise<Store> } }).__TAVRIN_TEST_HOOKS__;
    const store = await hooks.content();
    const at = '2026-03-01T09:00:00.000Z';
    for (const book of library.books) await store.saveBook({ ...book, description: '', createdAt: at, updatedAt: at });
    for (const document of library.documents) await store.saveDocument({ ...document, imageAttachmentIds: [], createdAt: at, updatedAt: at });
  }, library);
}

// Moves inside the running page (a reload would start it with every book locked again).
async function goInside(page: Page, path: string): Promise<void> {
  await page.evaluate((to) => {
    history.pushState({}, '', to);
    dispatchEvent(new PopStateEvent('popstate'));
  }, path);
}

async function enterPin(page: Page, pin: string): Promise<void> {
  for (const digit of pin) await page.getByTestId('pin-keypad').getByRole('button', { name: digit, exact: true }).click();
}

test('a book with two pieces of writing, trashed from its screen, is listed in the trash with them and restored to the library', async ({ page }, testInfo) => {
  await openLibrary(page);
  await seed(page, {
    books: [{ id: 'book-1', title: 'Harbour' }],
    documents: [
      { id: 'tide', bookId: 'book-1', title: 'Tide', body: 'The tide came in.' },
      { id: 'dawn', bookId: 'book-1', title: 'Dawn', body: 'Light over the water.' },
    ],
  });
  const shelfCard = page.getByTestId('home-book-card').filter({ hasText: 'Harbour' });
  await expect(shelfCard).toContainText('2 pieces');
  await shelfCard.getByRole('button', { name: 'Harbour', exact: true }).click();
  await expect(page).toHaveURL(`${APP}/book/book-1`);

  await page.getByRole('button', { name: 'Book menu' }).click();
  await page.getByRole('button', { name: 'Delete book' }).click();
  await page.getByRole('dialog', { name: 'Move to trash?' }).getByRole('button', { name: 'Delete', exact: true }).click();
  await expect(page).toHaveURL(`${APP}/library`);
  await expect(page.getByTestId('home-book-card').filter({ hasText: 'Harbour' })).toHaveCount(0);

  await goInside(page, '/trash');
  const entry = page.getByTestId('trash-item');
  await expect(entry).toHaveCount(1);
  await expect(entry.getByTestId('trash-item-title')).toHaveText('Harbour');
  await expect(entry).toContainText('Includes 2 pieces of writing');
  await expect(entry.getByText('↳ Tide')).toBeVisible();
  await expect(entry.getByText('↳ Dawn')).toBeVisible();
  await expect(entry).toContainText('Scheduled for permanent deletion');
  await page.screenshot({ path: testInfo.outputPath('trash.png') });

  await entry.getByRole('button', { name: 'Restore' }).click();
  await expect(page.getByTestId('trash-empty')).toHaveText('The trash is empty.');
  await page.getByRole('button', { name: 'Back' }).click();
  await expect(page).toHaveURL(`${APP}/library`);
  await expect(page.getByTestId('home-book-card').filter({ hasText: 'Harbour' })).toContainText('2 pieces');
});

test('writing in a book with a PIN is never found, even while the book is unlocked; the book itself is', async ({ page }, testInfo) => {
  await openLibrary(page);
  await seed(page, {
    books: [{ id: 'open', title: 'Open shelf' }, { id: 'secret', title: 'Lantern diary' }],
    documents: [
      { id: 'seen', bookId: 'open', title: 'Harbour', body: '**Night** falls and the *lantern* glows over the quay.' },
      { id: 'hidden', bookId: 'secret', title: 'Letters', body: 'A lantern no one may read about.' },
    ],
  });

  await goInside(page, '/book/secret/settings/privacy');
  await expect(page.getByRole('dialog', { name: 'Create a secret bookshelf PIN' })).toBeVisible();
  await enterPin(page, '246810');
  await expect(page.getByRole('dialog', { name: 'Enter your PIN again' })).toBeVisible();
  await enterPin(page, '246810');
  await expect(page).toHaveURL(/\/book\/secret\/unlock/);

  await goInside(page, '/library');
  await page.getByRole('button', { name: 'Search the library' }).click();
  const overlay = page.getByTestId('search-overlay');
  await overlay.getByPlaceholder('Search books or document titles').fill('lantern');
  await expect(overlay.getByTestId('search-result-title')).toHaveText(['Lantern diary', 'Harbour']);
  // The snippet is plain text around the match, without the body's Markdown.
  await expect(overlay.getByTestId('search-snippet').nth(1)).toHaveText('Night falls and the lantern glows over the quay.');
  await expect(overlay.locator('mark')).toHaveText(['lantern']);
  await page.screenshot({ path: testInfo.outputPath('search-overlay.png') });
  await page.keyboard.press('Escape');
  await expect(overlay).toBeHidden();

  // Unlocked, the book opens; its writing still stays out of the results.
  await goInside(page, `/book/secret/unlock?returnTo=${encodeURIComponent('/search')}`);
  await enterPin(page, '246810');
  await expect(page).toHaveURL(`${APP}/search`);
  await page.getByPlaceholder('Search books or document titles').fill('lantern');
  await expect(page.getByTestId('search-result-title')).toHaveText(['Lantern diary', 'Harbour']);
  await page.getByPlaceholder('Search books or document titles').fill('no one may read');
  await expect(page.getByTestId('search-state')).toHaveText('No results found.');
});

test('recent writing lists ten pieces at first, grouped by day, and twenty once scrolled to the end', async ({ page }, testInfo) => {
  await openLibrary(page, 420);
  await page.evaluate(async () => {
    type Store = { saveBook(book: object): Promise<void>; saveDocument(document: object): Promise<void> };
    const hooks = (window as unknown as { __TAVRIN_TEST_HOOKS__: { content: () => Promise<Store> } }).__TAVRIN_TEST_HOOKS__;
    const store = await hooks.content();
    const now = Date.now();
    await store.saveBook({ id: 'book-1', title: 'Harbour', description: '', createdAt: new Date(now).toISOString(), updatedAt: new Date(now).toISOString() });
    for (let index = 0; index < 25; index += 1) {
      const at = new Date(now - index * 60_000).toISOString();
      await store.saveDocument({ id: `d${index}`, bookId: 'book-1', title: `Piece ${index}`, body: `Line ${index}`, imageAttachmentIds: [], createdAt: at, updatedAt: at });
    }
  });
  // After a burst of writes on a first start the store can stay busy for a while in this browser; the home
  // showing the new writing says it answers again.
  await expect(page.getByTestId('continue-card')).toContainText('Piece 0', { timeout: 70_000 });
  await goInside(page, '/recent');
  const rows = page.getByTestId('recent-list').getByTestId('recent-row');
  await expect(rows).toHaveCount(10);
  await expect(rows.first()).toContainText('Piece 0');
  await expect(page.getByRole('heading', { name: 'Today' })).toBeVisible();
  await page.locator('.screen-scroll').evaluate((scroller) => scroller.scrollTo(0, scroller.scrollHeight));
  await expect(rows).toHaveCount(20);
  await page.screenshot({ path: testInfo.outputPath('recent.png') });
});
