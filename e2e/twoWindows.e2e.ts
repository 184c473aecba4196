import { expect as baseExpect, test, type BrowserContext, type Page } from '@playwright/test';
import { APP_ORIGIN } from './origins';
import { LIBRARY_GUIDES, seedOnboardedDevice, storeContent } from './pageSeed';

// Two windows of one profile: the pages of one browser context share the library's database, its owner
// serving the other window's statements.
const expect = baseExpect.configure({ timeout: 20_000 });
test.describe.configure({ timeout: 180_000 });

type Store = {
  listDocumentSummaries(bookId?: string): Promise<{ id: string }[]>;
  getDocument(id: string): Promise<{ id: string; body: string } | undefined>;
};

async function openWindow(context: BrowserContext): Promise<Page> {
  const page = await context.newPage();
  await page.setViewportSize({ width: 1280, height: 900 });
  await seedOnboardedDevice(page, { hooks: true, seenGuides: [...LIBRARY_GUIDES, 'reading', 'storySettings'] });
  await page.goto(`${APP_ORIGIN}/library`);
  await expect(page.getByTestId('home-bookshelf')).toBeVisible();
  return page;
}

// Every body of the book's documents, read through the screens' own store.
const bookBodies = (page: Page) => page.evaluate(async () => {
  const hooks = (window as unknown as { __TAVRIN_TEST_HOOKS__: { content: () => Promise<Store> } }).__TAVRIN_TEST_HOOKS__;
  const store = await hooks.content();
  const summaries = await store.listDocumentSummaries('book-1');
  const documents = await Promise.all(summaries.map((summary) => store.getDocument(summary.id)));
  return documents.flatMap((document) => (document === undefined ? [] : [{ id: document.id, body: document.body }]));
});

// Opens the diary's editor in `page` and writes `text` on `day`.
async function writeOnDay(page: Page, day: string, text: string): Promise<void> {
  const row = page.locator(`[data-testid="diary-day"][data-date="${day}"]`);
  await row.click();
  await page.keyboard.type(text);
}

test('a diary written in two windows at once keeps both days: in the document, or one in a copy the window names', async ({ context }, testInfo) => {
  const first = await openWindow(context);
  const today = new Date().toISOString().slice(0, 10);
  const at = '2026-03-01T09:00:00.000Z';
  await storeContent(first, {
    books: [{ id: 'book-1', title: 'Harbour', description: '' }],
    documents: [{
      id: 'doc-d', title: 'Harbour days', bookId: 'book-1', createdAt: at, updatedAt: at,
      body: `<!--tavrin:diary-->\n${JSON.stringify({ version: 1, entries: [{ date: today, text: 'Rain' }] })}`,
    }],
  });
  const second = await openWindow(context);

  for (const page of [first, second]) {
    await page.goto(`${APP_ORIGIN}/note/doc-d/edit`);
    await expect(page.getByTestId('diary-day')).toHaveCount(7, { timeout: 60_000 });
  }
  const days = await first.getByTestId('diary-day').evaluateAll((rows) => rows.map((row) => (row as HTMLElement).dataset.date as string));
  const [firstDay, secondDay] = [days[0] === today ? days[6] : days[0], today];

  // Both windows write before either has stored.
  await writeOnDay(first, firstDay, ' Lanterns on the quay');
  await writeOnDay(second, secondDay, ' Gulls over the pier');

  const FIRST = 'Lanterns on the quay';
  const SECOND = 'Gulls over the pier';
  // Nothing is lost: each window's text ends in the diary, or in a copy beside it that its window names.
  const outcome = async () => {
    const documents = await bookBodies(first);
    const diary = documents.find((document) => document.id === 'doc-d')?.body ?? '';
    const copies = documents.filter((document) => document.id !== 'doc-d').map((document) => document.body).join('\n');
    const told = [await first.getByTestId('kept-copy').isVisible(), await second.getByTestId('kept-copy').isVisible()];
    if (diary.includes(FIRST) && diary.includes(SECOND)) return 'both in the diary';
    if (told[0] && diary.includes(SECOND) && copies.includes(FIRST)) return 'the first window\'s in a copy it names';
    if (told[1] && diary.includes(FIRST) && copies.includes(SECOND)) return 'the second window\'s in a copy it names';
    return `not settled: ${JSON.stringify({ diary, copies, told })}`;
  };
  // Read until two readings agree: a reading may meet a save in the middle.
  let settled = '';
  await expect.poll(async () => {
    const now = await outcome();
    const stable = now === settled;
    settled = now;
    return stable && !now.startsWith('not settled') ? 'settled' : now;
  }, { timeout: 60_000 }).toBe('settled');
  testInfo.annotations.push({ type: 'outcome', description: settled });
  const kept = settled === 'the second window\'s in a copy it names' ? FIRST : SECOND;
  for (const [name, page] of [['first', first], ['second', second]] as const) {
    const notice = page.getByTestId('kept-copy');
    if (await notice.isVisible()) await notice.scrollIntoViewIfNeeded();
    await page.screenshot({ path: testInfo.outputPath(`${name}-window.png`) });
  }

  // Both windows show the same stored diary once they read it again.
  for (const page of [first, second]) await page.reload();
  for (const page of [first, second]) {
    await expect(page.getByTestId('diary-view')).toContainText(kept, { timeout: 60_000 });
  }
});
