import { expect, test, type Page } from '@playwright/test';
import { HARNESS_ORIGIN } from './origins';
import type { TavrinEditorHarness } from './harness/editor';

// The virtual viewport and the long-paragraph layout in a real browser's layout.

declare global {
  interface Window {
    tavrinEditor: TavrinEditorHarness;
  }
}

async function openDocument(page: Page, id: string, body: string): Promise<void> {
  await page.goto(`${HARNESS_ORIGIN}/editor.html`);
  await expect(page.locator('body[data-ready="true"]')).toBeAttached();
  await page.evaluate(async ({ id, body }) => {
    const store = await window.tavrinEditor.store();
    const at = '2026-03-01T09:00:00.000Z';
    if ((await store.getBook('book-1')) === undefined) {
      await store.saveBook({ id: 'book-1', title: 'Harbour', description: '', createdAt: at, updatedAt: at });
    }
    await store.saveDocument({ id, bookId: 'book-1', title: 'Long', body, imageAttachmentIds: [], createdAt: at, updatedAt: at });
    await window.tavrinEditor.open(id);
  }, { id, body });
  // A document of a thousand paragraphs takes seconds to open on a busy machine.
  await expect(editable(page)).toBeVisible({ timeout: 20_000 });
}

const editable = (page: Page) => page.getByRole('textbox', { name: 'Document text' });
const blocks = (page: Page, state: 'mounted' | 'placeholder') => page.locator(`.ProseMirror > [data-virtual-block="${state}"]`);
// The paragraph at the top edge of the scrolling element, by its text.
const topParagraph = (page: Page) => page.locator('.tavrin-prose-content').evaluate((element) => {
  const top = element.getBoundingClientRect().top;
  const found = Array.from(element.querySelectorAll('.ProseMirror > *')).find((block) => block.getBoundingClientRect().bottom > top);
  return found?.textContent ?? null;
});

test('a long document mounts the blocks near the visible area and comes back at the same block after a reload', async ({ page }) => {
  const body = Array.from({ length: 400 }, (_, index) => `Paragraph ${index + 1} of the long chapter, ${'with words '.repeat(index % 9)}done.`).join('\n\n');
  await openDocument(page, 'doc-long', body);
  await expect(blocks(page, 'placeholder').first()).toBeAttached();
  expect(await blocks(page, 'mounted').count()).toBeLessThan(200);
  expect(await page.locator('.ProseMirror > *').count()).toBe(400);

  const scroller = page.locator('.tavrin-prose-content');
  await editable(page).getByText('Paragraph 1 of').click();
  await scroller.evaluate((element) => element.scrollBy(0, element.scrollHeight / 2));
  await expect.poll(() => page.locator('.tavrin-prose-content').getAttribute('data-virtual-updates')).not.toBeNull();
  const atTop = await topParagraph(page);
  expect(atTop).toMatch(/^Paragraph \d+ of/);
  await expect(page.locator('.ProseMirror > [data-virtual-block="mounted"]', { hasText: atTop ?? '' })).toHaveCount(1);
  // The range moved under the reader: the same block is still at the top edge.
  await page.waitForTimeout(300);
  expect(await topParagraph(page)).toBe(atTop);

  await page.waitForTimeout(600);
  await page.reload();
  await expect(page.locator('body[data-ready="true"]')).toBeAttached();
  await page.evaluate(() => window.tavrinEditor.open('doc-long'));
  // Opened again after a reload, on a busy machine the document takes seconds to show at its place.
  await expect.poll(() => topParagraph(page), { timeout: 20_000 }).toBe(atTop);
});

test('a document too long to lay out at once opens at its start and ends laid out whole, then narrowed', async ({ page }) => {
  const body = Array.from({ length: 1200 }, (_, index) => `Line ${index + 1} of the longer book, ${'and more words '.repeat(5 + (index % 4))}end.`).join('\n\n');
  await openDocument(page, 'doc-longer', body);
  await expect(blocks(page, 'placeholder').first()).toBeAttached();
  await expect(page.locator('.ProseMirror > [style*="content-visibility"]')).toHaveCount(0);
  expect(await page.locator('.ProseMirror > *').count()).toBe(1200);
  expect(await blocks(page, 'mounted').count()).toBeLessThan(200);
  expect(await topParagraph(page)).toMatch(/^Line 1 of/);
  // Typing still goes where the caret is.
  await editable(page).getByText('Line 1 of').click();
  await page.keyboard.type('Typed ');
  await expect(page.locator('.ProseMirror > :first-child')).toContainText('Typed ');
  expect(await page.locator('.ProseMirror > :nth-child(2)').textContent()).toMatch(/^Line 2 of .* end\.$/);
});

test('a paragraph of 10,000 characters in a narrow window is laid out in several runs, the caret\'s run always rendered', async ({ page }) => {
  await page.setViewportSize({ width: 420, height: 700 });
  const long = Array.from({ length: 1700 }, (_, index) => `word${index % 10}`).join(' ');
  await openDocument(page, 'doc-wide', `Opening line.\n\n${long}`);
  const root = page.locator('.ProseMirror');
  await editable(page).getByText('Opening line.').click();
  await page.keyboard.press('ArrowDown');
  await expect.poll(async () => Number(await root.getAttribute('data-large-block-runs'))).toBeGreaterThan(2);
  const runs = page.locator('[data-prose-layout-run="true"]');
  const styles = await runs.evaluateAll((elements) => elements.map((element) => (element as HTMLElement).style.contentVisibility));
  expect(styles[0]).toBe('visible');
  expect(styles.slice(1)).toContain('auto');
  // The text reads as it was stored, runs or not.
  expect((await root.locator('p').nth(1).textContent())?.length).toBe(long.length);
});
