import { expect, test, type Page } from '@playwright/test';
import { HARNESS_ORIGIN } from './origins';
import type { TavrinEditorHarness } from './harness/editor';

const HARNESS = `${HARNESS_ORIGIN}/editor.html`;

declare global {
  interface Window {
    tavrinEditor: TavrinEditorHarness;
  }
}

async function openHarness(page: Page): Promise<void> {
  await page.goto(HARNESS);
  await expect(page.locator('body[data-ready="true"]')).toBeAttached();
}

/** Stores a book and a document with `body`, as the library does before the writer opens it. */
async function seedDocument(page: Page, id: string, body: string): Promise<void> {
  await page.evaluate(async ({ id, body }) => {
    const store = await window.tavrinEditor.store();
    const at = '2026-03-01T09:00:00.000Z';
    if ((await store.getBook('book-1')) === undefined) {
      await store.saveBook({ id: 'book-1', title: 'Harbour', description: '', createdAt: at, updatedAt: at });
    }
    await store.saveDocument({ id, bookId: 'book-1', title: 'Arrival', body, imageAttachmentIds: [], createdAt: at, updatedAt: at });
  }, { id, body });
}

async function openEditor(page: Page, id: string): Promise<void> {
  await page.evaluate((id) => window.tavrinEditor.open(id), id);
  await expect(editable(page)).toBeVisible();
}

/** Opens a new document holding `body` with the caret at its end. */
async function openAtEnd(page: Page, id: string, body: string): Promise<void> {
  await openHarness(page);
  await seedDocument(page, id, body);
  await openEditor(page, id);
  await editable(page).click();
  await page.keyboard.press('End');
}

const editable = (page: Page) => page.getByRole('textbox', { name: 'Document text' });
const toolbar = (page: Page) => page.getByRole('toolbar', { name: 'Writing tools' });
const saveState = (page: Page) => page.getByTestId('save-state');
const storedBody = (page: Page, id: string) =>
  page.evaluate(async (id) => (await (await window.tavrinEditor.store()).getDocument(id))?.body, id);
const caret = (page: Page) => page.evaluate(() => {
  const selection = getSelection();
  return { text: selection?.anchorNode?.textContent ?? null, offset: selection?.anchorOffset ?? -1 };
});

test('a writer opens a document, types, makes a word bold, and finds it all with the caret after a reload', async ({ page }, testInfo) => {
  await openHarness(page);
  await seedDocument(page, 'doc-1', '');
  await openEditor(page, 'doc-1');
  await expect(page.getByRole('button', { name: 'Choose a book' })).toHaveText('Harbour');
  await expect(page.getByLabel('Title')).toHaveValue('Arrival');

  await editable(page).click();
  await page.keyboard.type('The ferry was late');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Enter');
  await page.keyboard.type('Rain on the ');
  // Bold through the toolbar: following text is strong.
  await toolbar(page).getByRole('button', { name: 'Bold' }).click();
  await expect(toolbar(page).getByRole('button', { name: 'Bold' })).toHaveAttribute('aria-pressed', 'true');
  await page.keyboard.type('harbour');
  await page.keyboard.press('Control+b');
  await page.keyboard.type(' wall');
  await expect(saveState(page)).toHaveText('Saved on device');
  await expect.poll(() => storedBody(page, 'doc-1')).toBe('The ferry was late\n\nRain on the **harbour** wall');
  await page.screenshot({ path: testInfo.outputPath('editor.png') });

  // Move the caret into the first paragraph, after "ferry", and let the position be reported.
  await page.keyboard.press('Control+Home');
  for (let step = 0; step < 9; step += 1) await page.keyboard.press('ArrowRight');
  await page.waitForTimeout(600);

  await page.reload();
  await expect(page.locator('body[data-ready="true"]')).toBeAttached();
  await openEditor(page, 'doc-1');
  await expect(editable(page)).toHaveText('The ferry was lateRain on the harbour wall');
  await expect(editable(page).locator('strong')).toHaveText('harbour');
  await expect(editable(page)).toBeFocused();
  expect(await caret(page)).toEqual({ text: 'The ferry was late', offset: 9 });
  // The writing-session record names this document, so "/" can resume it.
  const session = await page.evaluate((identity) => localStorage.getItem(`tavrin.preferences.writing-session.${identity}`), 'identity-e2e');
  expect(JSON.parse(session ?? 'null')).toMatchObject({ documentId: 'doc-1', bookId: 'book-1', editorVersion: 2, proseSelection: { anchor: 10, head: 10 } });
});

test('text typed just before the editor goes is stored by its last checkpoint', async ({ page }) => {
  await openAtEnd(page, 'doc-2', 'Start');
  await page.keyboard.type(' and end');
  // Leaving at once, inside the checkpoint delay: the surface's teardown checkpoint saves it.
  await page.evaluate(() => window.tavrinEditor.close());
  await expect.poll(() => storedBody(page, 'doc-2')).toBe('Start and end');
});

test('a restored scroll position puts the writer back where they were in a long document', async ({ page }) => {
  await openHarness(page);
  const body = Array.from({ length: 80 }, (_, index) => `Paragraph ${index + 1} of the long chapter.`).join('\n\n');
  await seedDocument(page, 'doc-3', body);
  await openEditor(page, 'doc-3');
  const scroller = page.locator('.tavrin-prose-content');
  await editable(page).getByText('Paragraph 60 of').click();
  await scroller.evaluate((element) => element.scrollBy(0, -200));
  const before = await scroller.evaluate((element) => element.scrollTop);
  expect(before).toBeGreaterThan(500);
  await page.waitForTimeout(600);
  await page.reload();
  await expect(page.locator('body[data-ready="true"]')).toBeAttached();
  await openEditor(page, 'doc-3');
  await expect.poll(() => scroller.evaluate((element) => Math.round(element.scrollTop))).toBeGreaterThan(before - 8);
  expect(await scroller.evaluate((element) => Math.round(element.scrollTop))).toBeLessThan(before + 8);
  expect((await caret(page)).text).toBe('Paragraph 60 of the long chapter.');
});

test('Control+Shift+7 makes the paragraph a bullet list, and a missing document offers the way back', async ({ page }) => {
  await openHarness(page);
  await seedDocument(page, 'doc-4', 'Milk');
  await openEditor(page, 'doc-4');
  await editable(page).click();
  await page.keyboard.press('Control+Shift+7');
  await expect(editable(page).locator('ul > li')).toHaveText('Milk');
  await expect.poll(() => storedBody(page, 'doc-4')).toBe('* Milk');

  await page.evaluate(() => window.tavrinEditor.open('nowhere'));
  await expect(page.getByText('Content not found')).toBeVisible();
  await page.getByRole('button', { name: 'Open library' }).click();
  await expect(page.getByTestId('library')).toBeVisible();
});

test("the toolbar's pickers align a paragraph and make a numbered list at the selection they were opened on", async ({ page }, testInfo) => {
  await openHarness(page);
  await seedDocument(page, 'doc-5', 'First line\n\nSecond line');
  await openEditor(page, 'doc-5');
  await editable(page).getByText('Second line').click();

  await toolbar(page).getByRole('button', { name: 'Alignment' }).click();
  const alignment = page.getByRole('dialog', { name: 'Alignment' });
  await expect(alignment.getByRole('button')).toHaveCount(4);
  await page.screenshot({ path: testInfo.outputPath('alignment-picker.png') });
  await alignment.getByRole('button', { name: 'Align center' }).click();
  await expect(alignment).toHaveCount(0);
  await expect(editable(page).locator('p', { hasText: 'Second line' })).toHaveCSS('text-align', 'center');
  await expect(editable(page).locator('p', { hasText: 'First line' })).not.toHaveCSS('text-align', 'center');
  await expect(editable(page)).toBeFocused();

  // Closing a picker without a choice gives the caret back where it was.
  await toolbar(page).getByRole('button', { name: 'List' }).click();
  await page.keyboard.press('Escape');
  await expect(page.getByRole('dialog', { name: 'List type' })).toHaveCount(0);
  await expect(editable(page)).toBeFocused();

  await editable(page).getByText('First line').click();
  await toolbar(page).getByRole('button', { name: 'List' }).click();
  await page.getByRole('dialog', { name: 'List type' }).getByRole('button', { name: 'Numbered list' }).click();
  await expect(editable(page).locator('ol > li')).toHaveText('First line');
  await expect(saveState(page)).toHaveText('Saved on device');
  await expect.poll(() => storedBody(page, 'doc-5')).toMatch(/^1\. First line\n\n.*Second line/s);

  // The preview tab shows the text without the editable body; Write brings the writer back.
  await page.getByRole('tab', { name: 'Preview' }).click();
  await expect(page.getByRole('document', { name: 'Preview' })).toContainText('Second line');
  await expect(editable(page)).toBeHidden();
  await expect(toolbar(page).getByRole('button', { name: 'Bold' })).toBeDisabled();
  await page.getByRole('tab', { name: 'Write' }).click();
  await expect(editable(page)).toBeVisible();
});

test('a paste of plain paragraphs whose text differs from the plain text inserts the plain text', async ({ page }) => {
  await openAtEnd(page, 'doc-6', 'Start');
  const paste = (html: string, plain: string) => editable(page).evaluate((element, { html, plain }) => {
    const data = new DataTransfer();
    data.setData('text/html', html);
    data.setData('text/plain', plain);
    element.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  }, { html, plain });
  // The HTML's paragraphs say "One", "Two"; the plain text holds an empty line between them: the plain text wins.
  await paste('<p>One</p><p>Two</p>', 'One\n\nTwo');
  await expect(editable(page).locator('p')).toHaveCount(1);
  await expect(editable(page).locator('p br')).toHaveCount(2);
  await expect(editable(page)).toHaveText('StartOneTwo');
  // A rich paste of one bold word keeps the bold.
  await paste('<p><strong>Bold</strong></p>', 'Bold');
  await expect(editable(page).locator('strong')).toHaveText('Bold');
  await expect(saveState(page)).toHaveText('Saved on device');
});

test('a pasted picture file is stored, shown in the text with its caption field, and written into the body', async ({ page }) => {
  await openAtEnd(page, 'doc-pic', 'Harbour view');
  await page.evaluate(async () => {
    const canvas = document.createElement('canvas');
    canvas.width = 40;
    canvas.height = 30;
    const context = canvas.getContext('2d') as CanvasRenderingContext2D;
    context.fillStyle = '#3a6';
    context.fillRect(0, 0, 40, 30);
    const blob = await new Promise<Blob>((resolve) => canvas.toBlob((made) => resolve(made as Blob), 'image/png'));
    const data = new DataTransfer();
    data.items.add(new File([blob], 'harbour.png', { type: 'image/png' }));
    document.querySelector('.ProseMirror')?.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  });
  const picture = editable(page).locator('.tavrin-image img');
  await expect(picture).toHaveAttribute('src', /^data:image\/png;base64,/);
  await expect(editable(page).getByLabel('Image caption')).toBeVisible();
  await expect(saveState(page)).toHaveText('Saved on device');
  await expect.poll(() => storedBody(page, 'doc-pic')).toMatch(/^Harbour view!\[\]\(attachment:[0-9a-f]{64}\)$/);
});
