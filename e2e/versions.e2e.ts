import { expect, test, type Page } from '@playwright/test';
import { HARNESS_ORIGIN } from './origins';
import type { TavrinEditorHarness } from './harness/editor';

declare global {
  interface Window {
    tavrinEditor: TavrinEditorHarness;
  }
}

const editable = (page: Page) => page.getByRole('textbox', { name: 'Document text' });
const saveState = (page: Page) => page.getByTestId('save-state');
const archive = (page: Page) => page.getByTestId('manuscript-archive');
const storedBody = (page: Page, id: string) =>
  page.evaluate(async (id) => (await (await window.tavrinEditor.store()).getDocument(id))?.body, id);

async function openDocument(page: Page, id: string, body: string): Promise<void> {
  await page.goto(`${HARNESS_ORIGIN}/editor.html`);
  await expect(page.locator('body[data-ready="true"]')).toBeAttached();
  await page.evaluate(async ({ id, body }) => {
    const store = await window.tavrinEditor.store();
    const at = '2026-03-01T09:00:00.000Z';
    await store.saveBook({ id: 'book-1', title: 'Harbour', description: '', createdAt: at, updatedAt: at });
    await store.saveDocument({ id, bookId: 'book-1', title: 'Arrival', body, imageAttachmentIds: [], createdAt: at, updatedAt: at });
  }, { id, body });
  await page.evaluate((id) => window.tavrinEditor.open(id), id);
  await expect(editable(page)).toBeVisible();
}

test('a manuscript is archived as "Editor notes", edited, compared with one modified row and restored', async ({ page }, testInfo) => {
  await page.setViewportSize({ width: 1280, height: 860 });
  await openDocument(page, 'doc-v', 'The ferry was late.\n\nRain on the harbour wall.');

  // Never archived: the first draft, and the button offers revision 1.
  await page.getByRole('button', { name: 'Manuscript archive' }).click();
  await expect(archive(page)).toBeVisible();
  await expect(archive(page).getByTestId('current-manuscript')).toContainText('First draft');
  await expect(archive(page).getByText('No archived manuscripts yet')).toBeVisible();
  await archive(page).getByRole('button', { name: 'Archive and start revision 1' }).click();
  const confirm = page.getByRole('dialog', { name: 'Archive current manuscript' });
  await expect(confirm.getByLabel('Manuscript name')).toHaveValue('First draft');
  await confirm.getByLabel('Manuscript name').fill('Editor notes');
  await confirm.getByRole('button', { name: 'Manuscript archive' }).click();
  await expect(confirm).toBeHidden();
  await expect(archive(page).getByTestId('version-row')).toHaveCount(1);
  await expect(archive(page).getByTestId('version-row')).toContainText('Editor notes');
  await expect(archive(page).getByRole('button', { name: 'Archive and start revision 2' })).toBeVisible();
  await archive(page).getByRole('button', { name: 'Close' }).click();
  await expect(archive(page)).toBeHidden();

  // One paragraph edited after the archive.
  await editable(page).getByText('Rain on the harbour wall.').click();
  await page.keyboard.press('End');
  await page.keyboard.type(' Gulls circled.');
  await expect(saveState(page)).toHaveText('Saved on device');
  await expect.poll(() => storedBody(page, 'doc-v')).toBe('The ferry was late.\n\nRain on the harbour wall. Gulls circled.');

  // The version against the current text: the version is older, so it is "before"; one row changed.
  await page.getByRole('button', { name: 'Manuscript archive' }).click();
  await archive(page).getByTestId('version-row').click();
  const reference = archive(page).getByTestId('manuscript-reference');
  await expect(reference.getByRole('button', { name: 'Changed paragraphs 1' })).toBeVisible();
  const rows = reference.getByTestId('comparison-row');
  await expect(rows).toHaveCount(3);
  await expect(reference.locator('[data-testid="comparison-row"][data-kind="modified"]')).toHaveCount(1);
  await expect(reference.locator('[data-kind="modified"]')).toContainText('Rain on the harbour wall. Gulls circled.');
  await reference.getByRole('button', { name: 'Side by side' }).click();
  await expect(reference.getByTestId('comparison-rows')).toHaveAttribute('data-layout', 'side');
  await page.screenshot({ path: testInfo.outputPath('versions-comparison.png') });

  // Changes only: one card, whose jump goes back to the full view.
  await reference.getByRole('button', { name: 'Changed paragraphs 1' }).click();
  await expect(reference.getByTestId('changed-row')).toHaveCount(1);
  await expect(reference.getByTestId('changed-row')).toHaveAttribute('data-kind', 'modified');
  await reference.getByRole('button', { name: '↗ Jump' }).click();
  await expect(rows).toHaveCount(3);

  // Restoring archives the current text first: two versions, and the editor shows the restored text.
  await reference.getByRole('button', { name: 'Restore into current draft' }).click();
  const restore = page.getByRole('dialog', { name: 'Restore into current draft' });
  await expect(restore).toContainText('Your current draft will be archived first.');
  await restore.getByRole('button', { name: 'Restore into current draft' }).click();
  await expect(restore).toBeHidden();
  await expect(archive(page).getByTestId('version-row')).toHaveCount(2);
  await expect(archive(page).getByTestId('version-row').first()).toContainText('Revision 1');
  await expect(archive(page).getByRole('button', { name: 'Archive and start revision 3' })).toBeVisible();
  await page.screenshot({ path: testInfo.outputPath('versions-restored.png') });
  await archive(page).getByRole('button', { name: 'Close' }).click();
  await expect(editable(page)).toHaveText('The ferry was late.Rain on the harbour wall.');
  await expect(saveState(page)).toHaveText('Saved on device');
  await expect.poll(() => storedBody(page, 'doc-v')).toBe('The ferry was late.\n\nRain on the harbour wall.');
});
