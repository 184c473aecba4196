import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { expect as baseExpect, test, type BrowserContext, type Page } from '@playwright/test';
import { startBackendStandIn, type BackendStandIn } from '../mobile/src/testing/backendStandIn';
import { routeApiToStandIn } from './backendRoute';
import { APP_ORIGIN } from './origins';
import { pref } from './pageSeed';

const expect = baseExpect.configure({ timeout: 20_000 });
test.describe.configure({ timeout: 180_000 });

const APP = APP_ORIGIN;
const BOOK = '2f0c1f5e-6a3b-4c7d-8e9f-0a1b2c3d4e5f';
const NOTE = '7d1e2f3a-4b5c-4d6e-8f70-8192a3b4c5d6';
const TITLE = 'Lighthouse keeper';
const FIRST = 'The lamp turned all night over the quiet harbour.';
const SECOND = 'By morning the fog had lifted from the cliffs.';
const GUIDES = ['home', 'bookForm', 'book', 'storyList', 'bookSettings', 'reading', 'storySettings', 'resourceReferenceRegister', 'publishing', 'published'];

let backend: BackendStandIn;
test.beforeAll(async () => {
  // The stand-in serves the share page at the address the link names, from the product's web build.
  backend = await startBackendStandIn({ web: join(__dirname, '..', 'mobile', 'dist-web') });
});
test.afterAll(async () => {
  await backend?.stop();
});

// Everything the stand-in has stored, as bytes: its database and the database's journals.
function storedBytes(): Buffer {
  return Buffer.concat(readdirSync(backend.dataDirectory).map((name) => readFileSync(join(backend.dataDirectory, name))));
}

async function writeNote(page: Page, body: string, updatedAt: string): Promise<void> {
  await page.evaluate(async ({ book, note, title, body, updatedAt }) => {
    type Store = { saveBook(book: object): Promise<void>; saveDocument(document: object): Promise<void> };
    const hooks = (window as unknown as { __TAVRIN_TEST_HOOKS__: { content: () => Promise<Store> } }).__TAVRIN_TEST_HOOKS__;
    const store = await hooks.content();
    const at = '2026-03-01T09:00:00.000Z';
    await store.saveBook({ id: book, title: 'Harbour', description: '', createdAt: at, updatedAt: at });
    await store.saveDocument({ id: note, bookId: book, title, body, imageAttachmentIds: [], createdAt: at, updatedAt });
  }, { book: BOOK, note: NOTE, title: TITLE, body, updatedAt });
}

// A reader's browser: the link's site is the stand-in, which serves the share page, its files and its content.
async function readerContext(context: BrowserContext, site: string, seen: string[]): Promise<void> {
  await context.route((url) => url.origin === site, async (route) => {
    const address = new URL(route.request().url());
    seen.push(route.request().url());
    const headers = { ...route.request().headers() };
    delete headers.origin;
    // Everything the link's site answers, the page and its files included, comes from the stand-in.
    const response = await route.fetch({ url: `${backend.url}${address.pathname}${address.search}`, headers });
    // A request of a page that has since moved on has nobody left to answer.
    await route.fulfill({ response }).catch(() => undefined);
  });
}

test('a note is published, read with only its link, updated and stopped; the service holds none of its text', async ({ page, context, browser }, testInfo) => {
  await routeApiToStandIn(context, () => backend, APP);
  await page.addInitScript(() => {
    Object.defineProperty(window, '__TAVRIN_TEST_HOOKS__', { value: {}, configurable: true });
  });
  await page.addInitScript(({ key, value }) => {
    if (!localStorage.getItem(key)) localStorage.setItem(key, value);
  }, { key: pref('guidance.coachmarks.v1'), value: JSON.stringify({ completed: GUIDES, suppressed: [] }) });
  await page.setViewportSize({ width: 1280, height: 900 });

  // A new library on this device, then the note.
  await page.goto(`${APP}/`);
  await page.getByTestId('onboarding-walkthrough').getByRole('button', { name: 'Skip' }).click();
  await page.getByRole('button', { name: 'Get started' }).click();
  await page.getByTestId('onboarding-start').getByRole('button', { name: 'Start a new library' }).click();
  await page.getByRole('button', { name: 'Go to my library' }).click();
  await expect(page.getByTestId('home-bookshelf')).toBeVisible();
  await writeNote(page, FIRST, '2026-03-01T09:00:00.000Z');

  await page.goto(`${APP}/note/${NOTE}`);
  await page.getByRole('button', { name: 'More' }).click();
  await page.getByTestId('coachmark-target-storySettings.publish').getByText('Publish to web').click();
  const dialog = page.getByTestId('public-publishing');
  // The preview card is off until the writer turns it on, and the dialog says what turning it on gives away.
  await expect(dialog.getByRole('switch', { name: 'Show a preview card' })).toHaveAttribute('aria-checked', 'false');
  await expect(dialog.getByTestId('preview-notice')).toContainText('can be read by the sharing service');
  const create = dialog.getByRole('button', { name: 'Publish and create link' });
  await create.click();
  const link = dialog.getByTestId('public-share-link');
  await expect(link).toBeVisible();
  await expect(dialog).toContainText('The link is live.');
  await page.screenshot({ path: testInfo.outputPath('published.png') });
  const url = (await link.textContent())!;
  const match = /^(https:\/\/[^/]+)\/share\/([A-Za-z0-9_-]{43})#([A-Za-z0-9_-]{43})$/.exec(url);
  expect(match, url).not.toBeNull();
  const [, site, token, key] = match!;

  // The service keeps ciphertext: neither the text nor the title is in its database.
  const stored = storedBytes();
  expect(stored.includes(token)).toBe(true);
  for (const plain of [FIRST, 'quiet harbour', TITLE, key]) expect(stored.includes(plain), plain).toBe(false);

  // A reader with nothing but the link.
  const reader = await browser.newContext();
  const seen: string[] = [];
  await readerContext(reader, site, seen);
  const readerPage = await reader.newPage();
  await readerPage.goto(url);
  const share = readerPage.getByTestId('public-share');
  await expect(share).toContainText(FIRST);
  await expect(share).toContainText(TITLE);
  await expect(share).toContainText('Harbour');
  await readerPage.screenshot({ path: testInfo.outputPath('reader.png') });
  expect(seen.some((address) => address.includes(key))).toBe(false);

  // An edit, published again under the same link.
  await writeNote(page, SECOND, '2026-03-02T09:00:00.000Z');
  await dialog.getByRole('button', { name: 'Publish the latest version' }).click();
  await expect(dialog.getByRole('button', { name: 'Publish the latest version' })).toBeEnabled();
  await expect(link).toHaveText(url);
  await expect.poll(async () => {
    await readerPage.reload();
    return (await share.textContent()) ?? '';
  }, { timeout: 20_000 }).toContain(SECOND);
  expect(storedBytes().includes(SECOND)).toBe(false);

  // The published notes screen lists it and finds it by its book's title.
  const list = await context.newPage();
  await list.goto(`${APP}/my/publications`);
  const screen = list.getByTestId('publications-screen');
  await expect(screen.getByTestId('published-note')).toContainText(TITLE);
  await screen.getByRole('textbox').fill('harbour');
  await expect(screen.getByTestId('published-note')).toHaveCount(1);
  await screen.getByRole('textbox').fill('nothing like it');
  await expect(screen.getByText('No results found.')).toBeVisible();
  await list.screenshot({ path: testInfo.outputPath('publications.png') });

  // Stopped: the open page turns into the refusal when it next loads.
  await dialog.getByRole('button', { name: 'Stop publishing' }).click();
  const confirm = page.getByRole('dialog', { name: 'Stop publishing this note?' });
  await confirm.getByRole('button', { name: 'Stop publishing' }).click();
  await expect(dialog.getByRole('button', { name: 'Publish and create link' })).toBeVisible();
  await readerPage.evaluate(() => window.dispatchEvent(new Event('focus')));
  await expect(readerPage.getByText('The share has expired or been revoked.')).toBeVisible();
  await readerPage.screenshot({ path: testInfo.outputPath('revoked.png') });
  await list.reload();
  await expect(list.getByText('No published notes')).toBeVisible();
  await expect(list.getByTestId('published-note')).toHaveCount(0);

  // Without the key the page does not ask the service at all.
  seen.length = 0;
  await readerPage.goto(`${site}/share/${token}`);
  await expect(readerPage.getByText('The shared link does not contain a decryption key.')).toBeVisible();
  expect(seen.filter((address) => address.includes('/public/v1/'))).toEqual([]);
  await reader.close();
});
