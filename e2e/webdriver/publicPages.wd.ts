// A published diary and a published note with a link, read on their public pages: the program publishes
// them over the stand-in (the note with the preview of its link, fetched by the program from the linked
// site), and a reader opens the links in Chromium, which has nothing but the links.

import { existsSync, statSync } from 'node:fs';
import { extname, join, normalize } from 'node:path';
import { chromium, type Browser } from '@playwright/test';

import { launchFresh, newLibraryWith, pressButton } from './publishing';
import { By, LINK_PREVIEW_HOSTS, type Tavrin, type World, elementText, expect, moveWithin, paths, test } from './tavrin';

const BOOK = '2f0c1f5e-6a3b-4c7d-8e9f-0a1b2c3d4e5f';
const DIARY = '5a6b7c8d-9e0f-4a1b-8c2d-3e4f5a6b7c8d';
const NOTE = '7d1e2f3a-4b5c-4d6e-8f70-8192a3b4c5d6';
const LINKED_PAGE = `https://${LINK_PREVIEW_HOSTS[0]}/test/v1/pages/harbour-notices`;
const DIARY_BODY = `<!--tavrin:diary-->\n${JSON.stringify({ version: 1, entries: [{ date: '2026-03-02', text: 'Fog over the pier, then the ferry.' }] })}`;
const NOTE_BODY = `Read [the harbour notices](${LINKED_PAGE}) before sailing.\n\nThe lamp turned all night.`;
// The test build's own web bundle: the public pages are the application's pages.
const SITE_FILES = join(paths.root, 'mobile', 'dist-web-test');

// Publishes the document open at `id` from its menu and answers its public link.
async function publish(world: World, tavrin: Tavrin, id: string): Promise<string> {
  const { driver } = tavrin;
  await moveWithin(driver, `/note/${id}`);
  await pressButton(driver, 'More');
  const target = By.css('[data-testid="coachmark-target-storySettings.publish"] button');
  await driver.wait(async () => (await driver.findElements(target))[0], 20_000);
  await driver.findElement(target).click();
  await pressButton(driver, 'Publish and create link');
  const link = await driver.wait(async () => (await driver.findElements(By.css('[data-testid="public-share-link"]')))[0], 90_000);
  const url = (await elementText(driver, link)).trim();
  expect(url).toMatch(/^https:\/\/[^/]+\/share\/[A-Za-z0-9_-]{43}#[A-Za-z0-9_-]{43}$/);
  await world.keepScreen(tavrin);
  await pressButton(driver, 'Close');
  return url;
}

const TYPES: Record<string, string> = {
  '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml', '.png': 'image/png',
  '.wasm': 'application/wasm', '.json': 'application/json', '.woff2': 'font/woff2', '.ttf': 'font/ttf',
};

// A reader's browser: the site's pages are the test build's web bundle; its share content comes from the stand-in.
async function readerPage(browser: Browser, site: string, backendUrl: string, locale: string) {
  const context = await browser.newContext({ ignoreHTTPSErrors: true, locale, viewport: { width: 1100, height: 900 } });
  const reached: string[] = [];
  await context.route((url) => url.origin === site, async (route) => {
    const address = new URL(route.request().url());
    if (address.pathname.startsWith('/public/v1/')) {
      reached.push(address.pathname);
      const headers = { ...route.request().headers() };
      delete headers.origin;
      const response = await route.fetch({ url: `${backendUrl}${address.pathname}${address.search}`, headers });
      await route.fulfill({ response }).catch(() => undefined);
      return;
    }
    const file = normalize(join(SITE_FILES, decodeURIComponent(address.pathname)));
    const served = file.startsWith(SITE_FILES) && existsSync(file) && statSync(file).isFile() ? file : join(SITE_FILES, 'index.html');
    await route.fulfill({ path: served, contentType: TYPES[extname(served)] ?? 'application/octet-stream' }).catch(() => undefined);
  });
  // Nothing else of the web is reached: a page fetched for a reader would show here.
  await context.route((url) => url.origin !== site, (route) => {
    reached.push(route.request().url());
    return route.abort();
  });
  return { page: await context.newPage(), reached };
}

test('a published diary reads as a diary and a published note shows its link\'s card, in English and Korean', async ({ world }) => {
  test.setTimeout(420_000);
  // The linked site is the loopback stand-in, which page fetches refuse unless a test admits it.
  const tavrin = await launchFresh(world, { TAVRIN_TEST_ALLOW_LOOPBACK: '1' });
  const { driver } = tavrin;
  await newLibraryWith(driver, BOOK, [
    { id: DIARY, title: 'Pier days', body: DIARY_BODY },
    { id: NOTE, title: 'Before sailing', body: NOTE_BODY },
  ], '2026-03-02T09:00:00.000Z');

  const diaryLink = await publish(world, tavrin, DIARY);
  const noteLink = await publish(world, tavrin, NOTE);
  // The linked site was asked for its page by the program while publishing, and only then.
  const calls = await tavrin.backend.calls();
  expect(Object.entries(calls).some(([route, count]) => route.includes('/test/v1/pages/') && count > 0)).toBe(true);
  await tavrin.quit();

  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox', '--disable-gpu'] });
  world.cleanup.add(() => browser.close());
  const site = new URL(diaryLink).origin;
  const backendUrl = (await world.backend()).url;
  for (const locale of ['en-US', 'ko-KR']) {
    const reader = await readerPage(browser, site, backendUrl, locale);
    await reader.page.goto(diaryLink);
    await reader.page.getByTestId('diary-view').waitFor({ timeout: 60_000 });
    expect(await reader.page.getByTestId('diary-view').innerText()).not.toContain('tavrin:diary');
    // The diary opens on today's week, as it does for its writer: the reader goes to the entry's day by its date.
    await reader.page.getByTestId('diary-view').locator('input').first().fill('2026-03-02');
    await reader.page.getByText('Fog over the pier, then the ferry.').first().waitFor({ timeout: 30_000 });
    await reader.page.screenshot({ path: join(world.dir, `public-diary-${locale}.png`) });

    await reader.page.goto(noteLink);
    const card = reader.page.getByTestId('link-preview');
    await card.waitFor({ timeout: 60_000 });
    expect(await card.innerText()).toContain('Harbour notices');
    expect(await card.innerText()).toContain(LINK_PREVIEW_HOSTS[0]);
    await reader.page.screenshot({ path: join(world.dir, `public-note-${locale}.png`) });
    // The reader's page fetched nothing but the share's content: the card came with the snapshot.
    expect(reader.reached.filter((address) => !address.startsWith('/public/v1/'))).toEqual([]);
    await reader.page.context().close();
  }
});
