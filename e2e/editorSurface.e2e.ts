import { expect, test, type Page } from '@playwright/test';
import { HARNESS_ORIGIN } from './origins';
import type { TavrinEditorHarness } from './harness/editor';

declare global {
  interface Window {
    tavrinEditor: TavrinEditorHarness;
  }
}

/** A book with one character and a document holding `body`, opened in the editor. */
async function openWithCharacter(page: Page, id: string, body: string): Promise<void> {
  await page.goto(`${HARNESS_ORIGIN}/editor.html`);
  await expect(page.locator('body[data-ready="true"]')).toBeAttached();
  await page.evaluate(async ({ id, body }) => {
    const store = await window.tavrinEditor.store();
    const at = '2026-03-01T09:00:00.000Z';
    await store.saveBook({
      id: 'book-1', title: 'Harbour', description: '', createdAt: at, updatedAt: at,
      characters: [{ id: 'ann', name: 'Ann Lee', alias: 'ann' }],
    });
    await store.saveDocument({ id, bookId: 'book-1', title: 'Arrival', body, imageAttachmentIds: [], createdAt: at, updatedAt: at });
    window.tavrinEditor.open(id);
  }, { id, body });
  await expect(editable(page)).toBeVisible();
}

const editable = (page: Page) => page.getByRole('textbox', { name: 'Document text' });
const toolbar = (page: Page) => page.getByRole('toolbar', { name: 'Writing tools' });
const preview = (page: Page) => page.getByRole('document', { name: 'Preview' });

test('the preview tab shows each spoken line with its speaker\'s portrait, and Write puts the caret back', async ({ page }, testInfo) => {
  await openWithCharacter(page, 'doc-dialogue', ':ann Welcome aboard.\n\nThe ferry was late.');
  await editable(page).getByText('The ferry was late.').click();
  await page.keyboard.press('End');

  const tabs = toolbar(page).getByRole('tablist', { name: 'Preview' });
  await expect(tabs.getByRole('tab')).toHaveText(['Write', 'Preview']);
  await expect(tabs.getByRole('tab', { name: 'Write' })).toHaveAttribute('aria-selected', 'true');
  await tabs.getByRole('tab', { name: 'Preview' }).click();

  await expect(editable(page)).toBeHidden();
  await expect(tabs.getByRole('tab', { name: 'Preview' })).toHaveAttribute('aria-selected', 'true');
  const spoken = preview(page).locator('p', { has: page.locator('[data-character-portrait="ann"]') });
  await expect(spoken).toHaveText('●Welcome aboard.');
  await expect(spoken.locator('[data-character-alias="ann"]')).toHaveAttribute('aria-label', 'Ann Lee');
  await expect(spoken.locator('[data-dialogue-emphasis="true"]')).toHaveText('Welcome aboard.');
  await expect(spoken.locator('[data-dialogue-emphasis="true"]')).toHaveCSS('font-weight', '600');
  await expect(preview(page)).toContainText('The ferry was late.');
  await expect(preview(page)).not.toContainText(':ann');
  await page.screenshot({ path: testInfo.outputPath('preview-dialogue.png') });

  // Choosing the shown tab again changes nothing; Write gives the text back with the caret where it was.
  await tabs.getByRole('tab', { name: 'Preview' }).click();
  await expect(preview(page)).toBeVisible();
  await tabs.getByRole('tab', { name: 'Write' }).click();
  await expect(editable(page)).toBeVisible();
  await expect(editable(page)).toBeFocused();
  await expect(preview(page)).toBeHidden();
  await page.keyboard.type(' Again.');
  await expect(editable(page).locator('p').last()).toHaveText('The ferry was late. Again.');
  // The source line itself stays as written in the editor.
  await expect(editable(page).locator('p').first()).toHaveText(':ann Welcome aboard.');
});

test('a narrow window gets the two rows of tools, eight across the first, and a press names the tool', async ({ page }, testInfo) => {
  await page.setViewportSize({ width: 480, height: 800 });
  await openWithCharacter(page, 'doc-narrow', 'The ferry was late.');
  await editable(page).click();

  const bar = toolbar(page);
  await expect(bar).toHaveAttribute('data-layout', 'mobile');
  const first = bar.locator('[data-row="1"] [data-tool]');
  const second = bar.locator('[data-row="2"] [data-tool]');
  await expect(first).toHaveCount(8);
  expect(await first.evaluateAll((buttons) => buttons.map((button) => button.getAttribute('data-tool')))).toEqual(
    ['bold', 'italic', 'strike', 'heading', 'list', 'annotation', 'highlight', 'characters'],
  );
  expect(await second.evaluateAll((buttons) => buttons.map((button) => button.getAttribute('data-tool')))).toEqual(
    ['image', 'code', 'link', 'align', 'table'],
  );
  // The eight share the first row's width and stand on one line; the second row is below it.
  const boxes = await first.evaluateAll((buttons) => buttons.map((button) => button.getBoundingClientRect().toJSON() as DOMRect));
  const rowWidth = await bar.locator('[data-row="1"]').evaluate((row) => row.clientWidth);
  for (const box of boxes) {
    expect(box.top).toBe(boxes[0].top);
    expect(box.width).toBeCloseTo(rowWidth / 8, 0);
  }
  const below = await second.first().evaluate((button) => button.getBoundingClientRect().top);
  expect(below).toBeGreaterThanOrEqual(boxes[0].bottom);
  await expect(bar.locator('[data-row="2"]').getByRole('tablist', { name: 'Preview' })).toBeVisible();

  // On a narrow window a press shows the tool's name as well as acting.
  await bar.getByRole('button', { name: 'Bold' }).click();
  await expect(bar.getByRole('tooltip')).toHaveText('Bold');
  await expect(bar.getByRole('button', { name: 'Bold' })).toHaveAttribute('aria-pressed', 'true');
  await page.screenshot({ path: testInfo.outputPath('narrow-toolbar.png') });
});

test('a wide window keeps one row of tools with the toggle at its end', async ({ page }) => {
  await page.setViewportSize({ width: 1280, height: 800 });
  await openWithCharacter(page, 'doc-wide', 'The ferry was late.');
  const bar = toolbar(page);
  await expect(bar).toHaveAttribute('data-layout', 'desktop');
  const tops = await bar.locator('[data-tool]').evaluateAll((buttons) => buttons.map((button) => button.getBoundingClientRect().top));
  expect(tops).toHaveLength(13);
  expect(new Set(tops).size).toBe(1);
  const tab = await bar.getByRole('tab', { name: 'Write' }).boundingBox();
  expect(tab?.height).toBeGreaterThanOrEqual(40);
});

test('closing the preview after reading it to the end leaves the editor at the end', async ({ page }) => {
  const body = Array.from({ length: 120 }, (_, index) => `Paragraph ${index + 1} of the chapter.`).join('\n\n');
  await openWithCharacter(page, 'doc-end', body);
  await editable(page).getByText('Paragraph 1 of the chapter.').click();
  const tabs = toolbar(page).getByRole('tablist', { name: 'Preview' });
  await tabs.getByRole('tab', { name: 'Preview' }).click();
  await expect(preview(page)).toContainText('Paragraph 120 of the chapter.');
  await preview(page).evaluate((element) => element.scrollTo(0, element.scrollHeight));
  await tabs.getByRole('tab', { name: 'Write' }).click();
  await expect(editable(page)).toBeVisible();
  const content = page.locator('.tavrin-prose-content');
  await expect.poll(() => content.evaluate((element) => element.scrollHeight - element.clientHeight - element.scrollTop)).toBeLessThan(2);
  await expect(content.locator('[data-block-id]').last()).toBeInViewport();
});

test('an empty piece invites writing: its placeholder, a press anywhere below the text, and Enter in the title reach the text', async ({ page }, testInfo) => {
  await openWithCharacter(page, 'doc-empty', '');
  const placeholder = page.locator('.tavrin-body-placeholder');
  await expect(placeholder).toHaveText('Start writing…');
  const stored = () => page.evaluate(async () => (await (await window.tavrinEditor.store()).getDocument('doc-empty'))?.body);

  // Far below the one empty line, near the bottom of the page.
  const page_ = page.locator('.tavrin-prose-content');
  const box = await page_.boundingBox();
  if (box === null) throw new Error('no page');
  await page.mouse.click(box.x + box.width / 2, box.y + box.height - 20);
  await expect(editable(page)).toBeFocused();
  await page.keyboard.type('Tide');
  await expect(placeholder).toHaveCount(0);
  await expect.poll(stored).toBe('Tide');
  await page.screenshot({ path: testInfo.outputPath('typed-after-page-press.png') });

  // Below written text the press puts the caret after its last word.
  await page.getByRole('textbox', { name: 'Title' }).click();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height - 20);
  await page.keyboard.type(' rose');
  await expect.poll(stored).toBe('Tide rose');

  // Enter in the title moves on to the start of the text.
  const title = page.getByRole('textbox', { name: 'Title' });
  await title.fill('Evening');
  await title.press('Enter');
  await expect(editable(page)).toBeFocused();
  await page.keyboard.type('High ');
  await expect.poll(stored).toBe('High Tide rose');
  await expect(title).toHaveValue('Evening');
});
