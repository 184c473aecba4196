import { expect, test, type Page } from '@playwright/test';
import { APP_ORIGIN } from './origins';
import { LIBRARY_GUIDES, pref, seedOnboardedDevice, storeContent } from './pageSeed';

// Every text a writer meets on the main screens, in the light and the dark theme, stands out from what it is
// drawn on by at least 4.5:1 (WCAG AA for body text).
test.describe.configure({ timeout: 240_000 });

const APP = APP_ORIGIN;
const MINIMUM = 4.5;

// Every visible text of the page below `minimum`: its colour (with the opacity of its element and every ancestor)
// over the backgrounds behind it, blended down to the first opaque one, by WCAG's relative luminance. Disabled
// controls are exempt, as WCAG exempts inactive parts.
function lowContrastTexts(page: Page, minimum: number): Promise<string[]> {
  return page.evaluate((minimum) => {
    const parse = (value: string): number[] => {
      const parts = value.match(/[\d.]+/g)?.map(Number) ?? [0, 0, 0, 0];
      return [parts[0], parts[1], parts[2], parts.length > 3 ? parts[3] : 1];
    };
    const over = (top: number[], bottom: number[]) => [0, 1, 2].map((i) => top[i] * top[3] + bottom[i] * (1 - top[3]));
    const background = (element: Element | null): number[] => {
      const layers: number[][] = [];
      for (let node = element; node; node = node.parentElement) {
        const color = parse(getComputedStyle(node).backgroundColor);
        if (color[3] > 0) layers.push(color);
        if (color[3] >= 1) break;
      }
      let result = [255, 255, 255];
      for (const layer of layers.reverse()) result = over(layer, [...result, 1]);
      return result;
    };
    const luminance = (rgb: number[]) => {
      const [r, g, b] = rgb.map((c) => {
        const v = c / 255;
        return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
      });
      return 0.2126 * r + 0.7152 * g + 0.0722 * b;
    };
    const low: string[] = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    const seen = new Set<Element>();
    for (let text = walker.nextNode(); text; text = walker.nextNode()) {
      const element = text.parentElement;
      if (!element || seen.has(element) || (text.textContent ?? '').trim() === '') continue;
      seen.add(element);
      const style = getComputedStyle(element);
      const box = element.getBoundingClientRect();
      if (box.width === 0 || box.height === 0 || style.visibility === 'hidden' || box.bottom < 0 || box.top > innerHeight) continue;
      if (element.closest('[disabled], [aria-disabled="true"], [aria-hidden="true"]')) continue;
      // Text clipped away to a pixel is there for assistive technology only.
      if (box.width <= 1 && box.height <= 1) continue;
      let opacity = 1;
      for (let node: Element | null = element; node; node = node.parentElement) opacity *= Number(getComputedStyle(node).opacity);
      const back = background(element);
      const color = parse(style.color);
      const fore = over([color[0], color[1], color[2], color[3] * opacity], [...back, 1]);
      const [a, b] = [luminance(fore), luminance(back)].sort((x, y) => y - x);
      const ratio = (a + 0.05) / (b + 0.05);
      if (ratio < minimum) low.push(`${ratio.toFixed(2)} "${(text.textContent ?? '').trim().slice(0, 40)}" ${style.color} on rgb(${back.map(Math.round).join(', ')})`);
    }
    return low;
  }, minimum);
}

const BOOK = { id: 'book-1', title: 'Harbour', description: 'A town by the sea' };
// Edited weeks before today: the sidebar lists the book among its older ones.
const EARLIER = '2026-01-05T09:00:00.000Z';
const DOCUMENTS = [
  { id: 'doc-1', bookId: 'book-1', title: 'Arrival', body: '# The ferry\n\nThe keeper lit the lamp an hour early.\n\n> Said the gull.\n\n* rope\n* lamp' },
  { id: 'doc-2', bookId: 'book-1', title: 'Departure', body: 'Salt on the windows.' },
  { id: 'doc-3', bookId: 'book-1', title: 'Return', body: 'The tide came back.' },
];

for (const scheme of ['light', 'dark'] as const) {
  test(`every text on the main screens reads at 4.5:1 or more in the ${scheme} theme`, async ({ page }, testInfo) => {
    await seedOnboardedDevice(page, {
      hooks: true,
      seenGuides: [...LIBRARY_GUIDES, 'my', 'reading', 'editor', 'paragraph', 'trash', 'trashRestore', 'storySettings', 'resourceReferencePanel', 'resources', 'search', 'write'],
      extra: { [pref('theme.preference')]: JSON.stringify(scheme) },
    });
    await page.emulateMedia({ colorScheme: scheme });
    await page.setViewportSize({ width: 1280, height: 860 });
    await page.goto(`${APP}/library`);
    await page.waitForFunction(() => typeof (window as unknown as { __TAVRIN_TEST_HOOKS__?: { content?: unknown } }).__TAVRIN_TEST_HOOKS__?.content === 'function', null, { timeout: 30_000 });
    await storeContent(page, {
      books: [{ ...BOOK, createdAt: EARLIER, updatedAt: EARLIER }],
      documents: DOCUMENTS.map((document) => ({ ...document, createdAt: EARLIER, updatedAt: EARLIER })),
    });
    const failures: string[] = [];
    const check = async (name: string) => {
      // Nothing still on its way in: no busy region, no fade in progress.
      await expect(page.locator('[aria-busy="true"]')).toHaveCount(0, { timeout: 20_000 });
      await page.waitForTimeout(600);
      await page.screenshot({ path: testInfo.outputPath(`${scheme}-${name}.png`) });
      for (const line of await lowContrastTexts(page, MINIMUM)) failures.push(`${name}: ${line}`);
    };

    await page.goto(`${APP}/library`);
    await expect(page.getByTestId('sidebar-recent-books')).toContainText('Harbour', { timeout: 20_000 });
    await check('home');
    await page.goto(`${APP}/book/book-1`);
    await expect(page.getByText('Departure').first()).toBeVisible({ timeout: 20_000 });
    await check('book');
    const card = page.getByTestId('document-card').filter({ has: page.getByRole('button', { name: 'Return', exact: true }) });
    await card.getByRole('button', { name: 'Writing actions' }).click();
    await check('book-actions');
    await card.getByRole('button', { name: 'Delete' }).click();
    await expect(page.getByTestId('reading-notice').getByRole('button', { name: 'Undo' })).toBeVisible();
    await page.getByTestId('reading-notice').scrollIntoViewIfNeeded();
    await check('book-trashed');
    await page.goto(`${APP}/note/doc-1`);
    await expect(page.getByText('The keeper lit the lamp an hour early.')).toBeVisible({ timeout: 20_000 });
    await check('reading');
    await page.goto(`${APP}/note/doc-1/edit`);
    await expect(page.getByRole('textbox', { name: 'Document text' })).toContainText('The keeper lit the lamp', { timeout: 20_000 });
    await check('editor');
    await page.goto(`${APP}/trash`);
    await expect(page.getByText('Return').first()).toBeVisible({ timeout: 20_000 });
    await check('trash');
    await page.goto(`${APP}/search`);
    await page.getByRole('textbox', { name: 'Search' }).fill('lamp');
    await expect(page.getByText('Arrival').first()).toBeVisible({ timeout: 20_000 });
    await check('search');
    await page.goto(`${APP}/resources`);
    await check('resources');
    await page.goto(`${APP}/my`);
    await expect(page.getByRole('heading', { name: 'My', exact: true })).toBeVisible({ timeout: 20_000 });
    await check('my');
    console.log(failures.join('\n'));
    expect(failures).toEqual([]);
  });
}
