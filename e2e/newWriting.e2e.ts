import { expect as baseExpect, test, type Page } from '@playwright/test';
import { APP_ORIGIN } from './origins';
import { LIBRARY_GUIDES, seedOnboardedDevice } from './pageSeed';

// A fresh profile creates its database on the first start, which takes a few seconds in headless Chromium.
const expect = baseExpect.configure({ timeout: 20_000 });
test.describe.configure({ timeout: 120_000 });

type Store = {
  saveBook(book: object): Promise<void>;
  getDocument(id: string): Promise<{ body: string; title: string; bookId: string } | undefined>;
};

async function openLibraryWithBook(page: Page, seenGuides: readonly string[] = []): Promise<void> {
  await page.setViewportSize({ width: 1400, height: 900 });
  // The reading view's tour would cover the timeline's filters.
  await seedOnboardedDevice(page, { hooks: true, seenGuides: [...LIBRARY_GUIDES, 'reading', 'storySettings', ...seenGuides] });
  await page.goto(`${APP_ORIGIN}/library`);
  await expect(page.getByTestId('home-bookshelf')).toBeVisible();
  await page.evaluate(async () => {
    const hooks = (window as unknown as { __TAVRIN_TEST_HOOKS__: { content: () => Promise<Store> } }).__TAVRIN_TEST_HOOKS__;
    const time = '2026-03-01T09:00:00.000Z';
    await (await hooks.content()).saveBook({ id: 'book-1', title: 'Harbour', description: '', createdAt: time, updatedAt: time });
  });
  await expect(page.getByTestId('home-book-card').filter({ hasText: 'Harbour' })).toBeVisible();
}

// The stored document, read through the screens' own store.
const storedDocument = (page: Page, id: string) => page.evaluate(async (id) => {
  const hooks = (window as unknown as { __TAVRIN_TEST_HOOKS__: { content: () => Promise<Store> } }).__TAVRIN_TEST_HOOKS__;
  return (await hooks.content()).getDocument(id);
}, id);

// In-app navigation keeps the page (and its test hooks) as a writer's click would.
const goTo = (page: Page, path: string) => page.evaluate((path) => {
  history.pushState(null, '', path);
  dispatchEvent(new PopStateEvent('popstate'));
}, path);

test('a new timeline starts with three events, learns its address on the first save and shows its span on the book', async ({ page }, testInfo) => {
  await openLibraryWithBook(page);
  await goTo(page, '/write?bookId=book-1&editorType=timeline');
  await expect(page.getByTestId('timeline-event')).toHaveCount(3);
  const times = page.getByRole('textbox', { name: 'Time', exact: true });
  expect(await times.evaluateAll((inputs) => inputs.map((input) => (input as HTMLInputElement).value))).toEqual(['1931', '1932', '1933']);
  await expect(page.getByTestId('timeline-summary')).toHaveText('3 events · 3 acts');
  // Nothing is stored before the first change, so the address names no document yet.
  expect(new URL(page.url()).searchParams.get('savedDocumentId')).toBeNull();

  await page.getByTestId('session-title').fill('Salt years');
  await expect(page).toHaveURL(/savedDocumentId=[0-9a-f-]{36}/);
  const url = new URL(page.url());
  expect(url.searchParams.get('bookId')).toBe('book-1');
  const id = url.searchParams.get('savedDocumentId') as string;
  const stored = await storedDocument(page, id);
  expect(stored).toMatchObject({ title: 'Salt years', bookId: 'book-1' });
  expect(stored!.body.trimStart().startsWith('<!--tavrin:timeline-->')).toBe(true);
  await page.screenshot({ path: testInfo.outputPath('timeline-session.png') });

  // A reload of that address reopens the stored timeline, not a new draft.
  await page.reload();
  await expect(page.getByTestId('timeline-session')).toBeVisible();
  await expect(page.getByTestId('session-title')).toHaveValue('Salt years');
  await expect(page.getByTestId('timeline-event')).toHaveCount(3);

  // Its reading view filters by a name of the cast.
  await goTo(page, `/note/${id}`);
  const summary = page.getByTestId('timeline-read-summary');
  await expect(summary).toHaveText('3 events · 1931 – 1933 · 3 acts');
  await page.getByTestId('timeline-read-view').getByRole('button', { name: 'Theo 2' }).click();
  await expect(summary).toHaveText('2/3 events · 1931 – 1933 · 2 acts');
  await expect(page.getByTestId('timeline-read-event')).toHaveCount(2);
  await page.screenshot({ path: testInfo.outputPath('timeline-reading.png') });

  // The book's card gives the span.
  await goTo(page, '/book/book-1');
  const card = page.getByTestId('document-card').filter({ hasText: 'Salt years' });
  await expect(card).toContainText('3 events · 1931 – 1933');
  await page.screenshot({ path: testInfo.outputPath('book-screen.png') });
});

test('a new blank document learns its address once stored, and a reload reopens it with its text', async ({ page }, testInfo) => {
  // The editor's tour would stand over the text.
  await openLibraryWithBook(page, ['editor', 'resourceReferencePanel']);
  await goTo(page, '/write?bookId=book-1&editorType=blank');
  const body = page.locator('.ProseMirror');
  await expect(body).toBeVisible();
  expect(new URL(page.url()).searchParams.get('savedDocumentId')).toBeNull();
  await body.click();
  await page.keyboard.type('The lamp turned all night.');
  await expect(page).toHaveURL(/savedDocumentId=[0-9a-f-]{36}/);
  const id = new URL(page.url()).searchParams.get('savedDocumentId') as string;
  await expect.poll(async () => (await storedDocument(page, id))?.body ?? '').toContain('The lamp turned all night.');
  await page.screenshot({ path: testInfo.outputPath('blank-session.png') });

  // The reload opens the stored document, not an empty draft.
  await page.reload();
  await expect(page.locator('.ProseMirror')).toContainText('The lamp turned all night.');
  expect(new URL(page.url()).searchParams.get('savedDocumentId')).toBe(id);
});

test('"New writing" on the book screen asks for the type there and opens its session for the book', async ({ page }) => {
  await openLibraryWithBook(page);
  await goTo(page, '/book/book-1');
  await page.getByRole('button', { name: 'New writing' }).click();
  const picker = page.getByTestId('writing-type-picker');
  await expect(picker).toBeVisible();
  await expect(page.getByText('New writing in “Harbour”', { exact: false })).toBeVisible();
  expect(new URL(page.url()).pathname).toBe('/book/book-1');
  await picker.getByTestId('writing-type-timeline').click();
  await expect(page).toHaveURL(/\/write\?bookId=book-1&editorType=timeline$/);
  await expect(page.getByTestId('timeline-event')).toHaveCount(3);
});

test('back from a new timeline opens its book', async ({ page }) => {
  await openLibraryWithBook(page);
  await goTo(page, '/write?bookId=book-1&editorType=timeline');
  await page.getByTestId('session-title').fill('Tides');
  await expect(page).toHaveURL(/savedDocumentId=/);
  await page.getByRole('button', { name: 'Back' }).click();
  await expect(page).toHaveURL(`${APP_ORIGIN}/book/book-1`);
  await expect(page.getByTestId('document-card').filter({ hasText: 'Tides' })).toContainText('3 events · 1931 – 1933');
});

test('a scheduler task added and checked is stored as done and shown done on the home', async ({ page }, testInfo) => {
  await openLibraryWithBook(page);
  await goTo(page, '/write?bookId=book-1&editorType=scheduler');
  await expect(page.getByTestId('scheduler-session')).toBeVisible();
  await page.getByRole('button', { name: 'Today', exact: true }).click();
  await expect(page.getByTestId('scheduler-section')).toHaveCount(1);
  const add = page.getByTestId('scheduler-add-task');
  await add.fill('Buy ink');
  await add.press('Enter');
  // The field is cleared and keeps focus for the next task.
  await expect(add).toHaveValue('');
  await expect(add).toBeFocused();
  const task = page.getByTestId('scheduler-task').filter({ has: page.getByRole('checkbox', { name: 'Buy ink' }) });
  await task.getByRole('checkbox').check();
  await expect(task).toHaveAttribute('data-done', 'true');
  await expect(page).toHaveURL(/savedDocumentId=[0-9a-f-]{36}/);
  const id = new URL(page.url()).searchParams.get('savedDocumentId') as string;
  await expect.poll(async () => (await storedDocument(page, id))?.body ?? '').toMatch(/\n- \[x\] Buy ink <!-- tavrin:task /);
  await page.screenshot({ path: testInfo.outputPath('scheduler-session.png') });

  await goTo(page, '/library');
  const widget = page.getByTestId('scheduler-widget');
  await expect(widget.getByRole('checkbox', { name: 'Buy ink' })).toBeChecked();
  await expect(widget).toContainText('1/1 done');
  await page.screenshot({ path: testInfo.outputPath('home-widget.png') });
});

test('an unavailable type shows the picker, and choosing a type opens its session', async ({ page }) => {
  await openLibraryWithBook(page);
  await goTo(page, '/write?bookId=book-1&editorType=news');
  const picker = page.getByTestId('writing-type-picker');
  await expect(picker).toBeVisible();
  await expect(page.getByText('New writing in “Harbour”', { exact: false })).toBeVisible();
  await expect(picker.getByTestId('writing-type-news')).toBeDisabled();
  await picker.getByTestId('writing-type-timeline').click();
  await expect(page.getByTestId('timeline-event')).toHaveCount(3);
  // The type is remembered for the next picker.
  await goTo(page, '/library');
  await goTo(page, '/write?bookId=book-1');
  await expect(page.getByRole('button', { name: 'Continue with Timeline' })).toBeVisible();
});

test('a new diary keeps today\'s entry, and back opens it for reading', async ({ page }, testInfo) => {
  await openLibraryWithBook(page);
  await goTo(page, '/write?bookId=book-1&editorType=diary');
  await expect(page.getByTestId('diary-day')).toHaveCount(7);
  await page.getByText('Write about today').click();
  await page.keyboard.type('Rain on the harbour');
  await expect(page).toHaveURL(/savedDocumentId=[0-9a-f-]{36}/);
  const id = new URL(page.url()).searchParams.get('savedDocumentId') as string;
  await expect.poll(async () => (await storedDocument(page, id))?.body ?? '').toContain('"text":"Rain on the harbour"');
  await expect(page.getByTestId('diary-summary')).toHaveText('1 day · 19 characters');
  await page.screenshot({ path: testInfo.outputPath('diary-session.png') });
  await page.getByRole('button', { name: 'Back' }).click();
  await expect(page).toHaveURL(`${APP_ORIGIN}/note/${id}`);
  await expect(page.getByTestId('diary-view')).toContainText('Rain on the harbour');
});

test('a new cast starts with three related cards, and a renamed card is stored with its relation and read back after a reload', async ({ page }, testInfo) => {
  await openLibraryWithBook(page);
  await goTo(page, '/write?bookId=book-1&editorType=characters');
  const session = page.getByTestId('cast-session');
  const names = session.locator('input.cards-name');
  await expect(names).toHaveCount(3);
  expect(await names.evaluateAll((inputs) => inputs.map((input) => (input as HTMLInputElement).value))).toEqual(['Mira', 'Theo', 'Victor']);
  await expect(session.getByLabel('Relationships').first()).toHaveValue('Theo — Friends');
  await page.screenshot({ path: testInfo.outputPath('cast-session.png') });

  // Renaming the second card carries the first card's relation line along.
  await names.nth(1).fill('Theodora');
  await names.nth(1).blur();
  await expect(page).toHaveURL(/savedDocumentId=[0-9a-f-]{36}/);
  const id = new URL(page.url()).searchParams.get('savedDocumentId') as string;
  await expect.poll(async () => (await storedDocument(page, id))?.body ?? '').toContain('- 관계: Theodora — Friends\n');
  const body = (await storedDocument(page, id))!.body;
  expect(body.trimStart().startsWith('<!--tavrin:cast-->')).toBe(true);
  expect(body).toContain('## Theodora\n');
  expect(body).toContain('- 관계: Mira — Rivals\n');

  await page.getByRole('button', { name: 'Back' }).click();
  await expect(page).toHaveURL(`${APP_ORIGIN}/note/${id}`);
  await page.reload();
  const reading = page.getByTestId('reading-view');
  await expect(reading.locator('.cards-title')).toHaveText(['Mira', 'Theodora', 'Victor']);
  await page.screenshot({ path: testInfo.outputPath('cast-reading.png') });
});

test('back from an untouched new world stores an empty world and opens it for reading', async ({ page }) => {
  await openLibraryWithBook(page);
  await goTo(page, '/write?bookId=book-1&editorType=world');
  await expect(page.getByTestId('world-session')).toBeVisible();
  await page.getByRole('button', { name: 'Back' }).click();
  await expect(page).toHaveURL(new RegExp(`^${APP_ORIGIN}/note/[0-9a-f-]{36}$`));
  const id = new URL(page.url()).pathname.split('/').pop() as string;
  expect((await storedDocument(page, id))?.body.trim()).toBe('<!--tavrin:world-->');
  await page.reload();
  await expect(page.getByTestId('reading-view').getByText('No cards yet.')).toBeVisible();
});
