import { expect as baseExpect, test, type Page } from '@playwright/test';
import { APP_ORIGIN } from './origins';
import { LIBRARY_GUIDES, pref, seedOnboardedDevice, storeContent } from './pageSeed';

// A fresh profile creates its database on the first start, which takes a few seconds in headless Chromium.
const expect = baseExpect.configure({ timeout: 20_000 });
test.describe.configure({ timeout: 120_000 });

const APP = APP_ORIGIN;
// A 30 x 40 red PNG: Mina's portrait and the preview page's image.
const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAB4AAAAoCAIAAABmcd1FAAAALElEQVR4nO3MMQ0AAAgDsMmZfxXIQgUHSZPezbRHolar1Wq1Wq1Wq9Xq//UCLUAgzGfySjkAAAAASUVORK5CYII=',
  'base64',
);
const TIDES = 'https://tides.example.com/today';
// A paragraph cut into three pieces, the word looked for in the third.
const LONG = `${'calm water '.repeat(300)}lighthouse ${'grey sky '.repeat(40)}`;
const BODY = [
  'Rain on the **harbour** wall.[^n1]',
  '```py\ndef greet(name):\n    return "hi"\n```',
  ':mina Welcome aboard.',
  `See the [tide tables](${TIDES}) and [again](${TIDES}).`,
  LONG,
  ...Array.from({ length: 30 }, (_, n) => `Closing paragraph ${n + 1} of the chapter, long enough to scroll past.`),
  '[^n1]: The harbour wall was built in 1820.',
].join('\n\n');

const onboardedDevice = (page: Page) =>
  seedOnboardedDevice(page, { hooks: true, seenGuides: [...LIBRARY_GUIDES, 'reading', 'storySettings', 'resourceReferenceRegister'] });

// The book with Mina (her portrait a stored picture) and the chapter, stored through the screens' own store.
async function seedChapter(page: Page): Promise<void> {
  await page.evaluate(async ({ body, png }) => {
    type Store = {
      saveBook(book: object): Promise<void>;
      saveDocument(document: object): Promise<void>;
      saveAttachment(bytes: Uint8Array, mimeType: string): Promise<{ id: string }>;
    };
    const hooks = (window as unknown as { __TAVRIN_TEST_HOOKS__: { content: () => Promise<Store> } }).__TAVRIN_TEST_HOOKS__;
    const store = await hooks.content();
    const at = '2026-03-01T09:00:00.000Z';
    const portrait = await store.saveAttachment(Uint8Array.from(atob(png), (c) => c.charCodeAt(0)), 'image/png');
    await store.saveBook({
      id: 'book-1', title: 'Harbour', description: '', createdAt: at, updatedAt: at,
      characters: [{ id: 'mina', name: 'Mina', alias: 'mina', illustrationAttachmentId: portrait.id }],
    });
    await store.saveDocument({ id: 'doc-1', bookId: 'book-1', title: 'Arrival', body, imageAttachmentIds: [], createdAt: at, updatedAt: at });
  }, { body: BODY, png: PNG.toString('base64') });
}

test('a chapter reads with its marks, notes, code, dialogue and link card; find crosses pieces; the place survives a reload', async ({ page }, testInfo) => {
  await page.setViewportSize({ width: 1280, height: 900 });
  // The outside page and its image, served here: nothing leaves the machine.
  const requests: string[] = [];
  await page.route('https://tides.example.com/**', async (route) => {
    requests.push(route.request().url());
    const image = route.request().url().endsWith('.png');
    await route.fulfill({
      status: 200,
      headers: { 'content-type': image ? 'image/png' : 'text/html; charset=utf-8', 'access-control-allow-origin': '*' },
      body: image ? PNG : '<html><head><title>ignored</title><meta property="og:title" content="Tide tables &amp; times">'
        + '<meta name="description" content="High and low water for the harbour"><meta property="og:image" content="/tide.png"></head></html>',
    });
  });
  await onboardedDevice(page);
  await page.goto(`${APP}/library`);
  await expect(page.getByTestId('home-bookshelf')).toBeVisible();
  await seedChapter(page);
  await page.goto(`${APP}/note/doc-1`);

  const view = page.getByTestId('reading-view');
  await expect(view.getByRole('heading', { name: 'Arrival', exact: true })).toBeVisible();
  await expect(view.locator('strong', { hasText: 'harbour' })).toBeVisible();
  // The footnote reference and the list of notes under the text.
  await expect(view.locator('[data-annotation-reference="n1"]')).toHaveText('¹');
  await expect(page.getByTestId('annotation-list')).toContainText('The harbour wall was built in 1820.');
  // The "py" fence is coloured as Python.
  const code = view.getByRole('group', { name: 'Markdown code block' });
  await expect(code.locator('[data-token="keyword"]', { hasText: 'def' })).toHaveCSS('color', 'rgb(112, 64, 160)');
  await expect(code.locator('[data-token="string"]')).toHaveText('"hi"');
  // Mina's line stands beside her portrait.
  const line = view.locator('[data-dialogue-character="mina"]');
  await expect(line).toContainText('Welcome aboard.');
  await expect(line.getByRole('img', { name: 'Illustration of Mina' }).locator('img')).toBeVisible();
  // One card for the link written twice, from one page request (and one for its image).
  const card = view.getByTestId('link-preview');
  await expect(card).toHaveCount(1);
  await expect(card).toContainText('Tide tables & times');
  await expect(card).toContainText('High and low water for the harbour');
  await expect(card.locator('img')).toBeVisible();
  expect(requests.filter((url) => url === TIDES)).toHaveLength(1);
  await card.scrollIntoViewIfNeeded();
  await page.screenshot({ path: testInfo.outputPath('reading.png') });

  // Find: Control+F opens the bar; the word sits in the third piece of the long paragraph.
  await page.keyboard.press('Control+f');
  await page.getByRole('textbox', { name: 'Find in document' }).fill('LIGHTHOUSE');
  await expect(page.getByTestId('find-counter')).toHaveText('1/1');
  await expect(page.getByTestId('find-snippet')).toHaveText(`…lm water ${'calm water '.repeat(3)}lighthouse ${'grey sky '.repeat(6)}gre…`);
  await page.keyboard.press('Enter');
  const hit = view.locator('[data-block-id="reading-4-prepared-2"] mark[data-search-hit]');
  await expect(hit).toHaveText('lighthouse');
  await expect(hit).toBeInViewport();
  await page.screenshot({ path: testInfo.outputPath('find.png') });
  await page.keyboard.press('Escape');
  await expect(page.getByTestId('find-counter')).toHaveCount(0);

  // Scroll to a closing paragraph, let the place be saved, and come back to it after a reload.
  const scroller = page.getByTestId('reading-scroll');
  await scroller.hover();
  await page.mouse.wheel(0, 1600);
  await expect.poll(() => scroller.evaluate((element) => element.scrollTop)).toBeGreaterThan(1200);
  const before = await scroller.evaluate((element) => element.scrollTop);
  await expect.poll(() => page.evaluate((key) => localStorage.getItem(key), pref('reading.positions.v1'))).toContain('doc-1');
  await page.waitForTimeout(900);
  await page.reload();
  await expect(view.getByRole('heading', { name: 'Arrival', exact: true })).toBeAttached();
  await expect.poll(() => scroller.evaluate((element) => element.scrollTop)).toBeGreaterThan(before - 40);
  expect(await scroller.evaluate((element) => element.scrollTop)).toBeLessThan(before + 40);

  // The footnote reference leads down to its note, once the list has settled.
  await view.locator('[data-annotation-reference="n1"]').click();
  await expect(page.getByTestId('annotation-list').locator('li').first()).toBeInViewport();
});

// A wide window on the library, with the book and its chapter stored.
async function openWithChapter(page: Page): Promise<void> {
  await page.setViewportSize({ width: 1280, height: 900 });
  await onboardedDevice(page);
  await page.goto(`${APP}/library`);
  await expect(page.getByTestId('home-bookshelf')).toBeVisible();
  await seedChapter(page);
}

// Another document of the chapter's book, a day newer.
async function seedBookDocument(page: Page, id: string, title: string, body: string): Promise<void> {
  const at = '2026-03-02T09:00:00.000Z';
  await storeContent(page, { documents: [{ id, title, body, bookId: 'book-1', createdAt: at, updatedAt: at }] });
}

// A long chapter: each passage a row of its own, the last ones far below the first screen.
const PASSAGES = Array.from({ length: 600 }, (_, n) => `Passage ${n}: the _tide_ turned at the harbour mouth${n === 550 ? ' where an albatross waited' : ''}, and the boats came home one by one.`);

// The row at the top of the reading list and how far into it the list is scrolled.
const topRow = (page: Page) => page.getByTestId('reading-scroll').evaluate((scroller) => {
  const row = Array.from(scroller.querySelectorAll<HTMLElement>('[data-block-index]')).find((element) => element.offsetTop + element.offsetHeight > scroller.scrollTop);
  return row === undefined ? undefined : { index: Number(row.dataset.blockIndex), into: scroller.scrollTop - row.offsetTop };
});

test('a long chapter mounts only the rows near the view, yet find reaches a far one and the place survives a reload', async ({ page }, testInfo) => {
  await openWithChapter(page);
  await seedBookDocument(page, 'doc-long', 'Long Tide', PASSAGES.join('\n\n'));
  await page.goto(`${APP}/note/doc-long`);
  const view = page.getByTestId('reading-view');
  const scroller = page.getByTestId('reading-scroll');
  const row = (index: number) => view.locator(`[data-block-index="${index}"]`);
  await expect(row(0)).toContainText('Passage 0:');
  // The window fills in and stops: rows far below stay stand-ins, with the room they will take.
  await expect(row(60)).toBeAttached();
  await expect(row(599)).toHaveCount(0);
  expect(await scroller.locator('[data-stand-in="after"]').evaluate((element) => (element as HTMLElement).offsetHeight)).toBeGreaterThan(10_000);

  // Find counts the word in a row not mounted, and the view goes there.
  await page.keyboard.press('Control+f');
  await page.getByRole('textbox', { name: 'Find in document' }).fill('albatross');
  await expect(page.getByTestId('find-counter')).toHaveText('1/1');
  await page.keyboard.press('Enter');
  const hit = row(550).locator('mark[data-search-hit]');
  await expect(hit).toHaveText('albatross');
  await expect(hit).toBeInViewport();
  // The first rows have left: what is mounted is the window around the view.
  await expect(row(0)).toHaveCount(0);
  await page.screenshot({ path: testInfo.outputPath('long-find.png') });
  await page.keyboard.press('Escape');

  // Scroll on a little, let the place be stored, and find it again after a reload.
  await scroller.hover();
  await page.mouse.wheel(0, 700);
  await expect.poll(async () => (await topRow(page))?.index ?? 0).toBeGreaterThan(550);
  const before = (await topRow(page))!;
  await expect.poll(() => page.evaluate((key) => {
    const stored = JSON.parse(localStorage.getItem(key) ?? '[]') as { documentId: string; index: number }[];
    return stored.find((record) => record.documentId === 'doc-long')?.index;
  }, pref('reading.positions.v1'))).toBe(before.index);
  await page.reload();
  await expect(view.getByRole('heading', { name: 'Long Tide', exact: true })).toBeAttached();
  await expect.poll(async () => (await topRow(page))?.index).toBe(before.index);
  await expect.poll(async () => Math.abs((await topRow(page))!.into - before.into)).toBeLessThan(40);
  await expect(row(0)).toHaveCount(0);
});

test('in Japanese the chapter reads vertically, and find brings the lines back until it closes', async ({ page }, testInfo) => {
  await page.setViewportSize({ width: 1280, height: 900 });
  await onboardedDevice(page);
  await page.addInitScript((key) => localStorage.setItem(key, 'ja'), pref('app-language'));
  await page.goto(`${APP}/library`);
  await expect(page.getByTestId('home-bookshelf')).toBeVisible();
  await page.evaluate(async () => {
    type Store = { saveBook(book: object): Promise<void>; saveDocument(document: object): Promise<void> };
    const hooks = (window as unknown as { __TAVRIN_TEST_HOOKS__: { content: () => Promise<Store> } }).__TAVRIN_TEST_HOOKS__;
    const store = await hooks.content();
    const at = '2026-03-01T09:00:00.000Z';
    await store.saveBook({ id: 'book-ja', title: '港', description: '', createdAt: at, updatedAt: at });
    await store.saveDocument({ id: 'doc-ja-0', bookId: 'book-ja', title: '出航', body: '朝。', imageAttachmentIds: [], createdAt: at, updatedAt: '2026-02-01T09:00:00.000Z' });
    await store.saveDocument({ id: 'doc-ja', bookId: 'book-ja', title: '到着', body: '第12章 雨の港。\n\n船は**遅れた**。<script>alert(1)</script>', imageAttachmentIds: [], createdAt: at, updatedAt: at });
  });
  await page.goto(`${APP}/note/doc-ja`);
  await page.getByRole('button', { name: '読む方向 · 横書き ▾' }).click();
  await page.getByRole('radio', { name: /縦書き/ }).click();
  const preview = page.getByTestId('vertical-preview');
  const main = preview.locator('main[aria-label="縦書きプレビュー"]');
  await expect(main).toHaveCSS('writing-mode', 'vertical-rl');
  await expect(main.locator('.tcy')).toHaveText(['12', '1']);
  await expect(main).toContainText('<script>alert(1)</script>');
  await expect(main.locator('strong')).toHaveText('遅れた');
  // Raw HTML in a body is text, never markup.
  await expect(main.locator('script')).toHaveCount(0);
  await expect(page.locator('iframe')).toHaveCount(0);
  // The older chapter of the book waits under the vertical lines.
  await expect(page.getByTestId('reading-neighbours').getByRole('button')).toContainText('出航');
  await page.screenshot({ path: testInfo.outputPath('vertical.png') });

  await page.keyboard.press('Control+f');
  await expect(preview).toHaveCount(0);
  await expect(page.getByTestId('reading-scroll')).toContainText('第12章');
  // Find looks at the text as it reads: the marks are gone, and so is the script the body held.
  const field = page.getByRole('textbox', { name: '本文内を検索' });
  await field.fill('は遅れ');
  await expect(page.getByTestId('find-snippet')).toHaveText('船は遅れた。');
  await field.fill('alert');
  await expect(page.getByTestId('find-snippet')).toHaveCount(0);
  await page.keyboard.press('Escape');
  await expect(preview).toBeVisible();
  // The choice is kept for the next reading.
  expect(await page.evaluate((key) => localStorage.getItem(key), pref('ja-preview-direction'))).toBe('vertical');
});

test('on a narrow window find is a bar over the text, and the menu leads to the export sheet', async ({ page }) => {
  await page.setViewportSize({ width: 800, height: 900 });
  await onboardedDevice(page);
  await page.goto(`${APP}/library`);
  await expect(page.getByTestId('home-bookshelf')).toBeVisible();
  await seedChapter(page);
  await page.goto(`${APP}/note/doc-1`);
  const view = page.getByTestId('reading-view');
  await expect(page.getByTestId('reading-scroll').getByRole('heading', { name: 'Arrival', exact: true })).toBeVisible();
  await expect(page.getByTestId('reading-sidebar')).toHaveCount(0);

  await page.keyboard.press('Control+f');
  const bar = page.getByRole('search');
  await expect(bar.getByRole('textbox', { name: 'Find in document' })).toBeFocused();
  await expect(page.getByTestId('find-counter')).toHaveText('0/0');
  await bar.getByRole('textbox', { name: 'Find in document' }).fill('Harbour');
  await expect(page.getByTestId('find-counter')).toHaveText('1/1');
  await bar.getByRole('button', { name: 'Match case' }).click();
  await expect(page.getByTestId('find-counter')).toHaveText('0/0');
  await bar.getByRole('button', { name: 'Close' }).click();
  await expect(bar).toHaveCount(0);

  // Straight after opening, find reaches the last row, whether or not the list has filled in that far.
  await page.reload();
  await expect(page.getByTestId('reading-scroll').getByRole('heading', { name: 'Arrival', exact: true })).toBeVisible();
  await page.keyboard.press('Control+f');
  await bar.getByRole('textbox', { name: 'Find in document' }).fill('paragraph 30 of');
  await expect(page.getByTestId('find-counter')).toHaveText('1/1');
  await page.keyboard.press('Enter');
  // The closing paragraphs run on from the long one; the word is in its last piece, which the view brings up.
  const last = view.locator('[data-block-id="reading-4-prepared-3"]');
  await expect(last.locator('mark[data-search-hit]')).toHaveText('paragraph 30 of');
  await expect(last).toBeInViewport();
  await bar.getByRole('button', { name: 'Close' }).click();

  await expect(page.getByTestId('coachmark-target-reading.menu').getByRole('button', { name: 'More' })).toBeVisible();
  await page.getByRole('button', { name: 'More' }).click();
  for (const [target, label] of [['edit', 'Edit'], ['move', 'Move'], ['share', 'Share'], ['publish', 'Publish to web'], ['export', 'Export'], ['delete', 'Delete']]) {
    await expect(page.getByTestId(`coachmark-target-storySettings.${target}`)).toContainText(label);
  }
  await page.getByText('Export', { exact: true }).click();
  await expect(page.getByText('Markdown (.zip)')).toBeVisible();
});

test('sharing a document hands its address with its title and its book\'s to the share sheet, and says so', async ({ page }) => {
  await openWithChapter(page);
  await page.addInitScript(() => {
    Object.defineProperty(navigator, 'share', {
      configurable: true,
      value: async (data: ShareData) => void sessionStorage.setItem('shared', JSON.stringify(data)),
    });
  });
  await page.goto(`${APP}/note/doc-1`);
  await page.getByRole('button', { name: 'More' }).click();
  await page.getByTestId('coachmark-target-storySettings.share').getByText('Share', { exact: true }).click();
  await expect(page.getByText('Link shared.')).toBeVisible();
  const shared = JSON.parse(await page.evaluate(() => sessionStorage.getItem('shared') ?? '{}')) as ShareData;
  expect(shared.title).toBe('Arrival — Harbour');
  expect(shared.url).toMatch(/\/note\/doc-1$/);
});

test('a timeline reads on its own screen with the write/preview toggle, light and dark and the head; choosing write opens its editor', async ({ page }, testInfo) => {
  await openWithChapter(page);
  await seedBookDocument(page, 'doc-t', 'Crossings', ['<!--tavrin:timeline-->', '', '## The ferry leaves', '<!-- tavrin:event e1 -->', '- year: 1820', ''].join('\n'));
  await page.goto(`${APP}/note/doc-t`);
  const view = page.getByTestId('reading-view');
  await expect(view.getByRole('heading', { name: 'Timeline', exact: true })).toBeVisible();
  const toggle = page.getByRole('tablist', { name: 'Preview' });
  await expect(toggle.getByRole('tab', { name: 'Preview' })).toHaveAttribute('aria-selected', 'true');
  await expect(toggle.getByRole('tab', { name: 'Write' })).toHaveAttribute('aria-selected', 'false');
  const head = page.getByTestId('reading-head');
  await expect(head).toContainText('Harbour');
  await expect(head.getByRole('heading', { name: 'Crossings' })).toBeVisible();
  await expect(page.getByTestId('timeline-read-view')).toContainText('The ferry leaves');

  // Light and dark: the button names the scheme it turns to.
  await view.getByRole('button', { name: 'Dark', exact: true }).click();
  await expect(view.getByRole('button', { name: 'Light', exact: true })).toBeVisible();
  await expect(page.locator('html')).toHaveCSS('color-scheme', 'dark');
  await page.screenshot({ path: testInfo.outputPath('timeline-reading-screen.png') });
  await view.getByRole('button', { name: 'Light', exact: true }).click();
  await expect(view.getByRole('button', { name: 'Dark', exact: true })).toBeVisible();

  await view.getByRole('button', { name: 'More' }).click();
  await expect(page.getByText('Export', { exact: true })).toBeVisible();
  await page.keyboard.press('Escape');

  await toggle.getByRole('tab', { name: 'Write' }).click();
  await expect(page).toHaveURL(`${APP}/note/doc-t/edit`);

  // An ordinary chapter has no toggle.
  await page.goto(`${APP}/note/doc-1`);
  await expect(page.getByTestId('reading-view').getByRole('heading', { name: 'Arrival', exact: true })).toBeVisible();
  await expect(page.getByRole('tablist', { name: 'Preview' })).toHaveCount(0);
});

test('a diary reads on the card layout: its header, the head and the diary view', async ({ page }, testInfo) => {
  await openWithChapter(page);
  const today = new Date().toISOString().slice(0, 10);
  await seedBookDocument(page, 'doc-d', 'Harbour days', `<!--tavrin:diary-->\n${JSON.stringify({ version: 1, entries: [{ date: today, text: 'Rain on the harbour' }] })}`);
  await page.goto(`${APP}/note/doc-d`);
  const view = page.getByTestId('reading-view');
  await expect(view.getByRole('heading', { name: 'Diary', exact: true })).toBeVisible();
  const head = page.getByTestId('reading-head');
  await expect(head).toContainText('Harbour');
  await expect(head.getByRole('heading', { name: 'Harbour days' })).toBeVisible();
  await expect(view.getByTestId('diary-view')).toContainText('Rain on the harbour');
  // The manuscript's own parts are not here.
  await expect(page.getByRole('progressbar', { name: 'Reading progress' })).toHaveCount(0);
  await page.screenshot({ path: testInfo.outputPath('diary-reading-screen.png') });
  await view.getByRole('button', { name: 'More' }).click();
  await expect(page.getByText('Export', { exact: true })).toBeVisible();
});

test('a scheduler reads on its own screen: a task ticked there is saved, and still ticked after a reload', async ({ page }, testInfo) => {
  await openWithChapter(page);
  const body = [
    '<!-- tavrin:scheduler:v1 -->', '', '## 2026-03-05',
    '- [ ] Call the printer <!-- tavrin:task {"id":"t1"} -->',
    '- [ ] Send the proofs <!-- tavrin:task {"id":"t2"} -->',
  ].join('\n');
  await seedBookDocument(page, 'doc-s', 'Press week', body);
  await page.goto(`${APP}/note/doc-s`);
  const screen = page.getByTestId('scheduler-reading');
  await expect(screen.getByRole('heading', { name: 'Scheduler', exact: true })).toBeVisible();
  const title = screen.getByRole('heading', { name: 'Press week', exact: true });
  await expect(title).toHaveCSS('font-size', '24px');
  await expect(title).toHaveCSS('line-height', '32px');
  // The content keeps to 860 px on a wide window, centred in its scroll area.
  const area = await screen.getByTestId('reading-scroll').boundingBox();
  const content = await screen.getByTestId('scheduler-reading-content').boundingBox();
  expect(area!.width).toBeGreaterThan(900);
  expect(content?.width).toBe(860);
  expect(Math.abs((content!.x - area!.x) * 2 + 860 - area!.width)).toBeLessThanOrEqual(1);
  await expect(screen.getByRole('status')).toHaveText('Saved');

  await screen.getByRole('checkbox', { name: 'Call the printer' }).check();
  await expect(screen.getByRole('status')).toHaveText('Saved');
  await expect.poll(async () => page.evaluate(async () => {
    const hooks = (window as unknown as { __TAVRIN_TEST_HOOKS__: { content: () => Promise<{ getDocument(id: string): Promise<{ body: string } | undefined> }> } }).__TAVRIN_TEST_HOOKS__;
    return (await (await hooks.content()).getDocument('doc-s'))?.body ?? '';
  })).toContain('- [x] Call the printer');
  await page.screenshot({ path: testInfo.outputPath('scheduler-reading-screen.png') });

  await page.reload();
  await expect(screen.getByRole('checkbox', { name: 'Call the printer' })).toBeChecked();
  await expect(screen.getByRole('checkbox', { name: 'Send the proofs' })).not.toBeChecked();
  await screen.getByRole('button', { name: 'More' }).click();
  await expect(page.getByText('Export', { exact: true })).toBeVisible();
});

test('the menu adds the chapter to resources, opens its reference in the book\'s resources, and removes it again', async ({ page }, testInfo) => {
  await page.setViewportSize({ width: 1280, height: 900 });
  await seedOnboardedDevice(page, {
    hooks: true,
    seenGuides: [
      ...LIBRARY_GUIDES, 'reading', 'storySettings', 'resourceReferenceRegister', 'resources', 'resourceAdd', 'resourceReferenceLibrary',
      'resourceReferenceAdd', 'resourceReferencePanel', 'resourceReferenceView',
    ],
  });
  await page.goto(`${APP}/library`);
  await expect(page.getByTestId('home-bookshelf')).toBeVisible();
  await seedChapter(page);
  await page.goto(`${APP}/note/doc-1`);
  await expect(page.getByTestId('reading-scroll').getByRole('heading', { name: 'Arrival', exact: true })).toBeVisible();

  const rows = page.getByTestId('coachmark-target-resourceGuide.register');
  await page.getByRole('button', { name: 'More' }).click();
  await rows.getByRole('button', { name: 'Add to resources' }).click();
  await expect(rows.getByText('Added to this book’s resources.')).toBeVisible();
  await expect(rows.getByRole('button', { name: 'Remove from resources' })).toBeEnabled();
  await expect(rows).toContainText('Removes connections from all books. The original document is kept.');
  await page.screenshot({ path: testInfo.outputPath('reading-resource-rows.png') });

  await rows.getByRole('button', { name: 'View in resources' }).click();
  await expect(page).toHaveURL(`${APP}/book/book-1/resources?resourceId=document-ref-doc-1`);
  await expect(page.getByTestId('resource-row').and(page.locator('[aria-current="true"]'))).toContainText('Arrival');
  await expect(page.getByTestId('document-reference-viewer')).toContainText('Rain on the');
  await page.screenshot({ path: testInfo.outputPath('reading-resource-opened.png') });

  await page.goBack();
  await expect(page.getByTestId('reading-scroll').getByRole('heading', { name: 'Arrival', exact: true })).toBeVisible();
  await page.getByRole('button', { name: 'More' }).click();
  await rows.getByRole('button', { name: 'Remove from resources' }).click();
  await expect(rows.getByText('Removed from resources. The original document is kept.')).toBeVisible();
  await expect(rows.getByRole('button', { name: 'Add to resources' })).toBeEnabled();
  await expect(rows.getByRole('button', { name: 'View in resources' })).toHaveCount(0);
});
