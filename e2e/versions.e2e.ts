import { expect, test, type Page } from '@playwright/test';
import { APP_ORIGIN, HARNESS_ORIGIN } from './origins';
import { LIBRARY_GUIDES, seedOnboardedDevice } from './pageSeed';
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

async function openDocument(page: Page, id: string, body: string, archived = false): Promise<void> {
  await page.goto(`${HARNESS_ORIGIN}/editor.html`);
  await expect(page.locator('body[data-ready="true"]')).toBeAttached();
  await page.evaluate(async ({ id, body, archived }) => {
    const store = await window.tavrinEditor.store();
    const at = '2026-03-01T09:00:00.000Z';
    await store.saveBook({ id: 'book-1', title: 'Harbour', description: '', createdAt: at, updatedAt: at });
    await store.saveDocument({ id, bookId: 'book-1', title: 'Arrival', body, imageAttachmentIds: [], createdAt: at, updatedAt: at });
    const document = await store.getDocument(id);
    if (archived && document) await store.archiveManuscript(document);
  }, { id, body, archived });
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

test('the reading view names the current manuscript through its archive, at a later time than the stored one', async ({ page }) => {
  test.setTimeout(120_000);
  await page.setViewportSize({ width: 1280, height: 860 });
  await seedOnboardedDevice(page, { hooks: true, seenGuides: [...LIBRARY_GUIDES, 'reading', 'storySettings'] });
  await page.goto(`${APP_ORIGIN}/library`);
  await expect(page.getByTestId('home-bookshelf')).toBeVisible({ timeout: 20_000 });
  await page.evaluate(async () => {
    const hooks = (window as unknown as { __TAVRIN_TEST_HOOKS__: { content: () => Promise<{ saveBook(book: object): Promise<void>; saveDocument(document: object): Promise<void> }> } }).__TAVRIN_TEST_HOOKS__;
    const store = await hooks.content();
    const at = '2999-01-01T00:00:00.000Z';
    await store.saveBook({ id: 'book-1', title: 'Harbour', description: '', createdAt: at, updatedAt: at });
    await store.saveDocument({ id: 'doc-r', bookId: 'book-1', title: 'Arrival', body: 'Quiet.', imageAttachmentIds: [], createdAt: at, updatedAt: at });
  });
  await page.goto(`${APP_ORIGIN}/note/doc-r`);
  await page.getByTestId('reading-view').getByRole('button', { name: 'Manuscript archive' }).click();
  await archive(page).getByRole('button', { name: 'Name manuscript' }).click();
  const dialog = page.getByRole('dialog', { name: 'Name manuscript' });
  await dialog.getByLabel('Manuscript name').fill(`  ${'n'.repeat(120)}`);
  await expect(dialog.getByLabel('Manuscript name')).toHaveValue(`  ${'n'.repeat(98)}`);
  await dialog.getByLabel('Manuscript name').fill('  Final version ');
  await expect(dialog.getByLabel('Manuscript name')).toHaveValue('  Final version ');
  await dialog.getByRole('button', { name: 'Save' }).click();
  await expect(dialog).toBeHidden();
  await expect(archive(page).getByTestId('current-manuscript')).toContainText('Final version');
  const stored = await page.evaluate(async () => {
    const hooks = (window as unknown as { __TAVRIN_TEST_HOOKS__: { content: () => Promise<{ getDocument(id: string): Promise<{ updatedAt: string; manuscript?: object } | undefined> }> } }).__TAVRIN_TEST_HOOKS__;
    return (await hooks.content()).getDocument('doc-r');
  });
  // The stored time was in the future: the rename is stored a millisecond after it, never before.
  expect(stored).toMatchObject({ manuscript: { manuscriptId: 'doc-r', stage: 0, name: 'Final version' }, updatedAt: '2999-01-01T00:00:00.001Z' });
});

test('below 1024 px a chosen version opens as a second page, and back returns to the list', async ({ page }) => {
  await page.setViewportSize({ width: 800, height: 900 });
  await openDocument(page, 'doc-n', 'Low tide.', true);
  await page.getByRole('button', { name: 'Manuscript archive' }).click();
  await expect(archive(page).getByTestId('version-row')).toHaveCount(1);
  // No second pane beside the list.
  await expect(archive(page).getByText('Choose archived draft')).toBeHidden();
  await archive(page).getByTestId('version-row').click();
  await expect(archive(page).getByRole('heading', { name: 'Compare First draft' })).toBeVisible();
  await expect(archive(page).getByTestId('version-row')).toHaveCount(0);
  // The layout switch is offered only in the wide layout.
  await expect(archive(page).getByRole('group', { name: 'Comparison layout' })).toHaveCount(0);
  await archive(page).getByRole('button', { name: 'Back' }).click();
  await expect(archive(page).getByRole('heading', { name: 'Manuscript archive' })).toBeVisible();
  await expect(archive(page).getByTestId('version-row')).toHaveCount(1);
});
