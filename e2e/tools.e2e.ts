import { expect, test, type Page } from '@playwright/test';
import { HARNESS_ORIGIN } from './origins';
import type { TavrinEditorHarness } from './harness/editor';
import type { TavrinToolsHarness } from './harness/tools';

declare global {
  interface Window {
    tavrinEditor: TavrinEditorHarness;
    tavrinTools: TavrinToolsHarness;
  }
}

async function openPage(page: Page, name: string): Promise<void> {
  await page.goto(`${HARNESS_ORIGIN}/${name}.html`);
  await expect(page.locator('body[data-ready="true"]')).toBeAttached();
}

/** Selects the last `count` characters of the paragraph the caret is in. */
async function selectBack(page: Page, count: number): Promise<void> {
  await page.keyboard.press('End');
  for (let step = 0; step < count; step += 1) await page.keyboard.press('Shift+ArrowLeft');
}

test('the writing toolbar links the selected word through the link dialog, refuses an unsafe link, and highlights', async ({ page }, testInfo) => {
  await openPage(page, 'editor');
  await page.evaluate(async () => {
    const store = await window.tavrinEditor.store();
    const at = '2026-03-01T09:00:00.000Z';
    await store.saveBook({ id: 'book-1', title: 'Harbour', description: '', createdAt: at, updatedAt: at });
    await store.saveDocument({ id: 'doc-t', bookId: 'book-1', title: 'Arrival', body: 'Rain on the harbour', imageAttachmentIds: [], createdAt: at, updatedAt: at });
    window.tavrinEditor.open('doc-t');
  });
  const editable = page.getByRole('textbox', { name: 'Document text' });
  const toolbar = page.getByRole('toolbar', { name: 'Writing tools' });
  const storedBody = () => page.evaluate(async () => (await (await window.tavrinEditor.store()).getDocument('doc-t'))?.body);
  // A tool names itself over its button while pointed at, and the name goes when the pointer leaves.
  await toolbar.getByRole('button', { name: 'Strikethrough' }).hover();
  await expect(page.getByRole('tooltip')).toHaveText('Strikethrough');
  await editable.click();
  await expect(page.getByRole('tooltip')).toHaveCount(0);
  await selectBack(page, 7);

  await toolbar.getByRole('button', { name: 'Link' }).click();
  const link = page.getByRole('dialog', { name: 'Link' });
  await expect(link.getByLabel('Value', { exact: true })).toBeFocused();
  await link.getByLabel('Value', { exact: true }).fill('https://example.com/a b');
  await page.screenshot({ path: testInfo.outputPath('link-dialog.png') });
  await link.getByRole('button', { name: 'Apply' }).click();
  await expect(link).toHaveCount(0);
  await expect(editable.locator('a[href="https://example.com/a%20b"]')).toHaveText('harbour');
  await expect(editable).toBeFocused();
  await expect.poll(storedBody).toBe('Rain on the [harbour](https://example.com/a%20b)');

  // A target outside the allowed schemes is refused with the failure message; the document keeps its link.
  await selectBack(page, 7);
  await toolbar.getByRole('button', { name: 'Link' }).click();
  await expect(link.getByLabel('Value', { exact: true })).toHaveValue('https://example.com/a%20b');
  await link.getByLabel('Value', { exact: true }).fill('javascript:alert(1)');
  await link.getByRole('button', { name: 'Apply' }).click();
  await expect(link.getByRole('alert')).toHaveText('Could not complete the action. Please try again.');
  await page.keyboard.press('Escape');
  await expect(link).toHaveCount(0);
  await expect(editable).toBeFocused();
  await expect(editable.locator('a')).toHaveAttribute('href', 'https://example.com/a%20b');

  await selectBack(page, 7);
  await toolbar.getByRole('button', { name: 'Highlight' }).click();
  const highlight = page.getByRole('dialog', { name: 'Highlight' });
  await expect(highlight.getByLabel('Value', { exact: true })).toHaveValue('#fff299');
  await highlight.getByRole('button', { name: 'Apply' }).click();
  await expect(highlight).toHaveCount(0);
  await expect(editable.locator('[data-highlight-color="#fff299"]')).toHaveText('harbour');
  await expect(page.getByTestId('save-state')).toHaveText('Saved on device');
  await expect.poll(storedBody).toMatch(/^Rain on the .*==.*harbour.*==/);
});

test('"More tools" opens its panel: a heading, the link and highlight dialogs, and the dictation action', async ({ page }, testInfo) => {
  await openPage(page, 'tools');
  const editable = page.getByRole('textbox', { name: 'Editor v2 body' });
  await editable.click();
  await page.keyboard.type('Rain on the harbour');

  const toggle = page.getByRole('button', { name: 'More tools' });
  await expect(toggle).toHaveAttribute('aria-expanded', 'false');
  await toggle.click();
  const panel = page.getByRole('group', { name: 'More tools' });
  await expect(panel.getByRole('button', { name: 'Heading 2' })).toBeVisible();
  await expect(panel.getByRole('button', { name: 'Dictation' })).toBeVisible();
  await page.screenshot({ path: testInfo.outputPath('more-tools.png') });

  await editable.click();
  await panel.getByRole('button', { name: 'Heading 2' }).click();
  await expect(editable.locator('h2')).toHaveText('Rain on the harbour');

  await editable.click();
  await selectBack(page, 7);
  await panel.getByRole('button', { name: 'Link', exact: true }).click();
  const link = page.getByRole('dialog', { name: 'Link' });
  await link.getByLabel('Value', { exact: true }).fill('https://example.com/quay');
  await link.getByRole('button', { name: 'Apply' }).click();
  await expect(editable.locator('a[href="https://example.com/quay"]')).toHaveText('harbour');

  await selectBack(page, 7);
  await panel.getByRole('button', { name: 'Highlight palette' }).click();
  const highlight = page.getByRole('dialog', { name: 'Highlight palette' });
  await highlight.getByRole('button', { name: 'Apply' }).click();
  await expect(editable.locator('[data-highlight-color="#fff299"]')).toHaveText('harbour');

  await panel.getByRole('button', { name: 'Dictation' }).click();
  await expect.poll(() => page.evaluate(() => window.tavrinTools.actions())).toEqual(['Dictation']);
});
