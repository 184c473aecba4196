import { expect as baseExpect, test, type Page } from '@playwright/test';
import { APP_ORIGIN } from './origins';
import { LIBRARY_GUIDES, pref, seedOnboardedDevice } from './pageSeed';

// A fresh profile creates its database on the first start, which takes a few seconds in headless Chromium.
const expect = baseExpect.configure({ timeout: 20_000 });
test.describe.configure({ timeout: 120_000 });

// The product bundle as the shell embeds it, served by vite preview.
const APP = APP_ORIGIN;
// A 30 x 40 red PNG, the cover a writer picks.
const COVER_PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAB4AAAAoCAIAAABmcd1FAAAALElEQVR4nO3MMQ0AAAgDsMmZfxXIQgUHSZPezbRHolar1Wq1Wq1Wq9Xq//UCLUAgzGfySjkAAAAASUVORK5CYII=',
  'base64',
);

const onboardedDevice = (page: Page, extra: Record<string, string> = {}) =>
  seedOnboardedDevice(page, { hooks: true, seenGuides: LIBRARY_GUIDES, extra });

async function openLibrary(page: Page, extra: Record<string, string> = {}): Promise<void> {
  await onboardedDevice(page, extra);
  await page.goto(`${APP}/library`);
  await expect(page.getByTestId('home-bookshelf')).toBeVisible();
}

// One book with documents A, B and C (C created last) and the chapter plan [B, A], stored as the app stores them.
async function seedBook(page: Page): Promise<void> {
  await page.evaluate(async () => {
    type Store = {
      saveBook(book: object): Promise<void>;
      saveDocument(document: object): Promise<void>;
      saveChapterPlan(bookId: string, plan: object): Promise<void>;
    };
    const hooks = (window as unknown as { __TAVRIN_TEST_HOOKS__: { content: () => Promise<Store> } }).__TAVRIN_TEST_HOOKS__;
    const store = await hooks.content();
    const at = (minute: number) => `2026-03-01T09:0${minute}:00.000Z`;
    await store.saveBook({ id: 'book-1', title: 'Harbour', description: 'A town by the sea', createdAt: at(0), updatedAt: at(0) });
    for (const [index, title] of ['A', 'B', 'C'].entries()) {
      await store.saveDocument({
        id: `doc-${title}`, bookId: 'book-1', title, body: `Chapter ${title} begins.`, imageAttachmentIds: [],
        createdAt: at(index + 1), updatedAt: at(index + 1),
      });
    }
    await store.saveChapterPlan('book-1', { order: ['doc-B', 'doc-A'], unnumbered: [] });
  });
}

// The chapter plan the content store holds for a book, read through the screens' own store.
async function storedPlanOrder(page: Page, bookId: string): Promise<string[] | undefined> {
  return page.evaluate(async (bookId) => {
    type Store = { getBook(id: string): Promise<{ chapterPlan?: { order: string[] } } | undefined> };
    const hooks = (window as unknown as { __TAVRIN_TEST_HOOKS__: { content: () => Promise<Store> } }).__TAVRIN_TEST_HOOKS__;
    return (await (await hooks.content()).getBook(bookId))?.chapterPlan?.order;
  }, bookId);
}

const listedTitles = (page: Page) => page.getByTestId('document-card-title').allInnerTexts();
const titlesOnly = (texts: string[]) => texts.map((text) => text.replace(/^Chapter \d+\s*/, '').trim());

test('a new book with a title and a cover opens on its own screen and stands on the shelf', async ({ page }, testInfo) => {
  await page.setViewportSize({ width: 1280, height: 860 });
  await openLibrary(page);
  await page.getByTestId('home-new-book').click();
  const dialog = page.getByRole('dialog', { name: 'New book' });
  await expect(dialog).toBeVisible();
  // Saving waits for a title.
  await expect(dialog.getByRole('button', { name: 'Create book' })).toBeDisabled();
  await dialog.getByLabel('Title').fill('Salt and Iron');
  await dialog.getByLabel('Description').fill('Letters from the coast');
  const chooser = page.waitForEvent('filechooser');
  await dialog.getByRole('button', { name: 'Change', exact: true }).click();
  await (await chooser).setFiles({ name: 'cover.png', mimeType: 'image/png', buffer: COVER_PNG });
  await expect(dialog.getByTestId('book-form-cover').getByTestId('book-cover-image')).toBeVisible();
  await dialog.getByRole('button', { name: 'Create book' }).click();

  await expect(page).toHaveURL(/\/book\/[0-9a-f-]{36}$/);
  await expect(page.getByTestId('book-title')).toHaveText('Salt and Iron');
  await expect(page.getByText('Letters from the coast')).toBeVisible();
  await expect(page.getByTestId('book-detail-cover').getByTestId('book-cover-image')).toBeVisible();
  await page.screenshot({ path: testInfo.outputPath('book-screen.png') });

  await page.getByRole('button', { name: 'Back' }).click();
  await expect(page).toHaveURL(`${APP}/library`);
  const card = page.getByTestId('home-book-card').filter({ hasText: 'Salt and Iron' });
  await expect(card).toBeVisible();
  await expect(card.getByTestId('book-cover-image')).toBeVisible();
  // The sidebar offers only books that hold writing: the new book is not among its recent books yet.
  await expect(page.getByTestId('sidebar-recent-books')).toHaveCount(0);
  await page.screenshot({ path: testInfo.outputPath('home.png') });
});

test('a blank title is refused before anything is stored', async ({ page }) => {
  await openLibrary(page);
  await page.getByTestId('home-new-book').click();
  const dialog = page.getByRole('dialog', { name: 'New book' });
  await dialog.getByLabel('Title').fill('   ');
  await expect(dialog.getByRole('button', { name: 'Create book' })).toBeDisabled();
});

test('a title typed past its limit stops there and the form says why, at the narrowest window too', async ({ page }) => {
  await page.setViewportSize({ width: 800, height: 600 });
  await openLibrary(page);
  await page.getByTestId('home-new-book').click();
  const dialog = page.getByRole('dialog', { name: 'New book' });
  const title = dialog.getByLabel('Title');
  await title.click();
  await page.keyboard.type('The lighthouse keeper of Orkney');
  await expect(title).toHaveValue('The lighthouse keeper of Orkne');
  await expect(dialog.getByRole('status')).toHaveText('Titles can be up to 30 characters.');
  await page.keyboard.press('Backspace');
  await expect(dialog.getByRole('status')).toHaveCount(0);
});

test('documents A, B, C with the plan [B, A] are listed B, A, C and numbered as chapters', async ({ page }) => {
  await openLibrary(page);
  await seedBook(page);
  // The seeded book reaches the shelf through the store's write feed; its card opens the book screen.
  const card = page.getByTestId('home-book-card').filter({ hasText: 'Harbour' });
  await expect(card).toContainText('3 pieces');
  await card.getByRole('button', { name: 'Harbour', exact: true }).click();
  await expect(page).toHaveURL(`${APP}/book/book-1`);
  await expect(page.getByTestId('book-title')).toHaveText('Harbour');
  await expect.poll(() => listedTitles(page)).toEqual(['Chapter 1B', 'Chapter 2A', 'Chapter 3C']);
  // Sorted by title the plan no longer orders the list, and dragging is not offered.
  await page.getByRole('tab', { name: 'Title' }).click();
  await expect.poll(async () => titlesOnly(await listedTitles(page))).toEqual(['A', 'B', 'C']);
  await expect(page.getByText('Drag a card, or use its arrows, to change the chapter order.')).toHaveCount(0);
  await expect(page.getByRole('button', { name: 'Move chapter up' })).toHaveCount(0);
});

test('a dragged chapter order survives a reload', async ({ page }, testInfo) => {
  await page.setViewportSize({ width: 1280, height: 1000 });
  await openLibrary(page);
  await seedBook(page);
  await page.goto(`${APP}/book/book-1`);
  await expect.poll(async () => titlesOnly(await listedTitles(page))).toEqual(['B', 'A', 'C']);
  await expect(page.getByText('Drag a card, or use its arrows, to change the chapter order.')).toBeVisible();

  // Press and hold C, then carry it above B.
  const cards = page.getByTestId('document-card');
  const from = (await cards.nth(2).boundingBox())!;
  const to = (await cards.nth(0).boundingBox())!;
  await page.mouse.move(from.x + 40, from.y + from.height / 2);
  await page.mouse.down();
  await page.waitForTimeout(500);
  const steps = 12;
  for (let step = 1; step <= steps; step += 1) {
    await page.mouse.move(from.x + 40, from.y + from.height / 2 + ((to.y - from.y - 10) * step) / steps);
  }
  await expect(page.getByTestId('drop-line')).toBeVisible();
  await page.screenshot({ path: testInfo.outputPath('dragging.png') });
  await page.mouse.up();
  await expect.poll(async () => titlesOnly(await listedTitles(page))).toEqual(['C', 'B', 'A']);
  // The new order is stored before the page goes away.
  await expect.poll(() => storedPlanOrder(page, 'book-1')).toEqual(['doc-C', 'doc-B', 'doc-A']);

  // Read anew, as at the next start, so the shelf's first page is what is counted.
  await page.reload();
  await expect(page.getByTestId('book-title')).toHaveText('Harbour');
  await expect.poll(() => listedTitles(page)).toEqual(['Chapter 1C', 'Chapter 2B', 'Chapter 3A']);
});

test('a trashed document comes back with undo within 6 seconds, and the offer then ends', async ({ page }, testInfo) => {
  await openLibrary(page);
  await seedBook(page);
  await page.goto(`${APP}/book/book-1`);
  await expect.poll(async () => titlesOnly(await listedTitles(page))).toEqual(['B', 'A', 'C']);

  const trash = async (title: string) => {
    const card = page.getByTestId('document-card').filter({ has: page.getByRole('button', { name: title, exact: true }) });
    await card.getByRole('button', { name: 'Writing actions' }).click();
    await card.getByRole('button', { name: 'Delete' }).click();
  };
  await trash('A');
  const notice = page.getByTestId('reading-notice');
  await expect(notice).toContainText('Moved to the trash.');
  await expect.poll(async () => titlesOnly(await listedTitles(page))).toEqual(['B', 'C']);
  await page.screenshot({ path: testInfo.outputPath('trashed.png') });
  await notice.getByRole('button', { name: 'Undo' }).click();
  await expect(notice).toContainText('Restored.');
  await expect.poll(async () => titlesOnly(await listedTitles(page))).toEqual(['B', 'A', 'C']);

  // Without undo the offer disappears after 6 seconds; the document stays in the trash.
  await trash('C');
  await expect(notice.getByRole('button', { name: 'Undo' })).toBeVisible();
  await expect(notice.getByRole('button', { name: 'Undo' })).toHaveCount(0, { timeout: 8000 });
  await expect.poll(async () => titlesOnly(await listedTitles(page))).toEqual(['B', 'A']);

  // A second deletion takes over the offer: only the document trashed last comes back.
  await trash('B');
  await expect.poll(async () => titlesOnly(await listedTitles(page))).toEqual(['A']);
  await trash('A');
  await expect(page.getByText('No writing in this book yet.')).toBeVisible();
  await notice.getByRole('button', { name: 'Undo' }).click();
  await expect(notice).toContainText('Restored.');
  await expect.poll(async () => titlesOnly(await listedTitles(page))).toEqual(['A']);
});

// The PIN record of 135790 as the app writes it; listing the book makes it protected.
const PIN_RECORD = JSON.stringify({
  salt: 'd4de4c2ffe7233301936c02ebe5fdce5',
  verifier: 'b60b1b7459861c9cef9c0fdcc5bd469686260f01e62e1a432067021e31050b18',
  scheme: 'pbkdf2-sha256',
  iterations: 310000,
});

test('a document moves to another open book; a book with a PIN is not offered and its screen asks for the PIN', async ({ page }, testInfo) => {
  await openLibrary(page, {
    [pref('security.protected-books.v1')]: JSON.stringify(['book-vault']),
    [pref('security.book-password.v1.book-vault')]: PIN_RECORD,
  });
  await seedBook(page);
  await page.evaluate(async () => {
    type Store = { saveBook(book: object): Promise<void>; saveDocument(document: object): Promise<void> };
    const hooks = (window as unknown as { __TAVRIN_TEST_HOOKS__: { content: () => Promise<Store> } }).__TAVRIN_TEST_HOOKS__;
    const store = await hooks.content();
    const at = '2026-03-01T08:00:00.000Z';
    await store.saveBook({ id: 'book-shore', title: 'Shore', description: '', createdAt: at, updatedAt: at });
    await store.saveDocument({ id: 'doc-S', bookId: 'book-shore', title: 'S', body: 'Gulls.', imageAttachmentIds: [], createdAt: at, updatedAt: at });
    await store.saveBook({ id: 'book-vault', title: 'Vault', description: '', createdAt: at, updatedAt: at });
  });
  await expect(page.getByTestId('home-book-card').filter({ hasText: 'Vault' }).getByTestId('book-lock-overlay')).toBeVisible();

  await page.goto(`${APP}/book/book-1`);
  await expect.poll(async () => titlesOnly(await listedTitles(page))).toEqual(['B', 'A', 'C']);
  const card = page.getByTestId('document-card').filter({ has: page.getByRole('button', { name: 'A', exact: true }) });
  await card.getByRole('button', { name: 'Writing actions' }).click();
  await card.getByRole('button', { name: 'Move to another book' }).click();
  const picker = page.getByRole('dialog', { name: 'Move to which book?' });
  // Every book shows its own count, though the screen behind read only this book's writing.
  await expect(picker.getByRole('button', { name: /Shore/ })).toContainText('1 piece');
  await expect(picker.getByRole('button', { name: /Harbour/ })).toHaveAttribute('aria-current', 'true');
  await expect(picker.getByRole('button', { name: /Vault/ })).toHaveCount(0);
  await page.screenshot({ path: testInfo.outputPath('picker.png') });
  await picker.getByRole('button', { name: /Shore/ }).click();
  await expect(picker).toHaveCount(0);
  await expect.poll(async () => titlesOnly(await listedTitles(page))).toEqual(['B', 'C']);

  await page.goto(`${APP}/book/book-shore`);
  await expect(page.getByTestId('book-title')).toHaveText('Shore');
  await expect.poll(async () => titlesOnly(await listedTitles(page))).toEqual(['S', 'A']);

  // The gate sends a locked book to its unlock route and keeps the path to return to.
  await page.goto(`${APP}/book/book-vault`);
  await expect(page).toHaveURL(`${APP}/book/book-vault/unlock?returnTo=%2Fbook%2Fbook-vault`);
});

test('pulling the home down past its top reloads it', async ({ page }, testInfo) => {
  await openLibrary(page);
  await seedBook(page);
  const card = (title: string) => page.getByTestId('home-book-card').filter({ hasText: title });
  await expect(card('Harbour')).toBeVisible();
  // A title changed straight in the database, past the store's write feed, shows only once the home reloads.
  await page.evaluate(async () => {
    type Database = { runAsync(sql: string, parameters: unknown[]): Promise<unknown> };
    const hooks = (window as unknown as { __TAVRIN_TEST_HOOKS__: { database: Database } }).__TAVRIN_TEST_HOOKS__;
    await hooks.database.runAsync('UPDATE books SET title = ? WHERE id = ?', ['Quiet Harbour', 'book-1']);
  });
  await page.waitForTimeout(500);
  await expect(card('Quiet Harbour')).toHaveCount(0);

  // The wheel scrolling up at the top of the home pulls it past the threshold.
  await page.getByTestId('home-screen').hover({ position: { x: 40, y: 200 } });
  await page.mouse.wheel(0, -400);
  await expect(card('Quiet Harbour')).toBeVisible();
  await expect(page.getByTestId('pull-refresh-indicator')).toHaveCount(0);
  await page.screenshot({ path: testInfo.outputPath('home-refreshed.png') });
});

test('a shelf of many books draws a page of them and the next as the writer scrolls; the home counts what it does not list', async ({ page }, testInfo) => {
  await openLibrary(page);
  const now = Date.now();
  await page.evaluate(async (now) => {
    type Store = { saveBook(book: object): Promise<void>; saveDocument(document: object): Promise<void> };
    const hooks = (window as unknown as { __TAVRIN_TEST_HOOKS__: { content: () => Promise<Store> } }).__TAVRIN_TEST_HOOKS__;
    const store = await hooks.content();
    const old = '2025-01-01T09:00:00.000Z';
    for (let n = 0; n < 60; n += 1) {
      await store.saveBook({ id: `book-${n}`, title: `Shelf ${String(n).padStart(2, '0')}`, description: '', createdAt: old, updatedAt: old });
    }
    // Eight documents written in the last hours (recent), and two long ago.
    for (let n = 0; n < 10; n += 1) {
      const at = new Date(n < 8 ? now - n * 600_000 : Date.parse(old)).toISOString();
      await store.saveDocument({ id: `doc-${n}`, bookId: `book-${n % 3}`, title: `Page ${n}`, body: `Words of page ${n}.`,
        imageAttachmentIds: [], createdAt: at, updatedAt: at });
    }
  }, now);
  // Read anew, as at the next start, so the shelf's first page is what is counted.
  await page.reload();
  const cards = page.getByTestId('home-book-card');
  await expect(cards).toHaveCount(24);
  await expect(page.getByText('60 books')).toBeVisible();
  // The newest three recent documents are listed, the rest are counted.
  await expect(page.getByTestId('recent-row-title')).toHaveText(['Page 0', 'Page 1', 'Page 2', 'Page 0', 'Page 1']);
  const status = page.getByTestId('library-status-widget');
  await expect(status).toContainText('10');
  await expect(status).toContainText('8');
  await page.screenshot({ path: testInfo.outputPath('shelf-first-page.png') });

  await page.getByTestId('home-new-book').scrollIntoViewIfNeeded();
  await expect(cards).toHaveCount(48);
  await page.getByTestId('home-new-book').scrollIntoViewIfNeeded();
  await expect(cards).toHaveCount(60);
});
