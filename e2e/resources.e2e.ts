import { expect as baseExpect, test, type Page } from '@playwright/test';
import { APP_ORIGIN } from './origins';
import { LIBRARY_GUIDES, seedOnboardedDevice, storeContent } from './pageSeed';
import { CHART_RED_SHARE, chartPdf, redShares } from './pdfFixtures';

// A fresh profile creates its database on the first start, which takes a few seconds in headless Chromium.
const expect = baseExpect.configure({ timeout: 20_000 });
test.describe.configure({ timeout: 120_000 });

// The resources guides, seen so that none stands over the controls.
const RESOURCE_GUIDES = [
  'resources', 'resourceAdd', 'resourceReferenceLibrary', 'resourceReferenceRegister', 'resourceReferenceAdd', 'resourceReferencePanel',
  'resourceReferenceView',
];

// An onboarded device with the books Harbour and Orchard and one document of Harbour, "The lighthouse".
async function seedLibrary(page: Page, extra: Record<string, string> = {}, guides: readonly string[] = []): Promise<void> {
  await seedOnboardedDevice(page, { hooks: true, seenGuides: [...LIBRARY_GUIDES, ...RESOURCE_GUIDES, ...guides], extra });
  await page.goto(`${APP_ORIGIN}/library`);
  await expect(page.getByTestId('home-bookshelf')).toBeVisible();
  await storeContent(page, {
    books: [{ id: 'book-1', title: 'Harbour' }, { id: 'book-2', title: 'Orchard' }],
    documents: [{ id: 'doc-1', bookId: 'book-1', title: 'The lighthouse', body: 'The keeper counts the ships.' }],
  });
}

async function openResources(page: Page, path = '/resources', extra: Record<string, string> = {}): Promise<void> {
  await seedLibrary(page, extra);
  await page.goto(`${APP_ORIGIN}${path}`);
  await expect(page.getByTestId('resource-library')).toBeVisible();
}

const rows = (page: Page) => page.getByTestId('resource-row');
const row = (page: Page, title: string) => rows(page).filter({ hasText: title });

async function addNoteOrLink(page: Page, kind: 'Note' | 'Link', name: string, fields: { url?: string; notes?: string }): Promise<void> {
  await page.getByTestId('resource-library').getByRole('button', { name: 'Add', exact: true }).click();
  await page.getByRole('dialog', { name: 'Add resource' }).getByRole('button', { name: kind, exact: true }).click();
  const form = page.getByRole('dialog', { name: 'Add resource' });
  await expect(form.getByRole('button', { name: 'Save' })).toBeDisabled();
  await form.getByLabel('Name').fill(`  ${name}  `);
  if (fields.url !== undefined) await form.getByLabel('Address').fill(fields.url);
  if (fields.notes !== undefined) await form.getByLabel('Notes').fill(fields.notes);
  await form.getByRole('button', { name: 'Save' }).click();
  await expect(form).toBeHidden();
  await expect(row(page, name)).toBeVisible();
}

test('notes, links and a document reference are added, filtered, tagged, and a memo survives a reload', async ({ page }, testInfo) => {
  await page.setViewportSize({ width: 1280, height: 860 });
  await openResources(page, '/book/book-1/resources');
  await expect(page.getByTestId('resources-empty')).toBeVisible();

  await addNoteOrLink(page, 'Note', 'Villain notes', { notes: 'He lies about the storm.' });
  await addNoteOrLink(page, 'Link', 'Tide tables', { url: 'https://example.org/tides' });
  // A document of the library joins as a live reference.
  await page.getByTestId('resource-library').getByRole('button', { name: 'Add', exact: true }).click();
  await page.getByRole('dialog', { name: 'Add resource' }).getByRole('button', { name: 'Add to resources' }).click();
  await page.getByRole('dialog', { name: 'Choose a document' }).getByRole('button', { name: 'The lighthouse' }).click();
  await expect(page.getByTestId('resources-notice')).toHaveText('Added to this book’s resources.');
  await expect(rows(page)).toHaveCount(3);

  // The wide layout shows the first entry beside the list; the reference shows its document live.
  await row(page, 'The lighthouse').click();
  await expect(page.getByTestId('document-reference-viewer')).toContainText('The keeper counts the ships.');

  const source = page.getByRole('tablist', { name: 'Source' });
  await source.getByRole('tab', { name: 'Documents' }).click();
  await expect(rows(page)).toHaveText([/The lighthouse/]);
  await source.getByRole('tab', { name: 'Attachments' }).click();
  await expect(rows(page)).toHaveCount(2);
  await source.getByRole('tab', { name: 'All' }).click();
  await page.getByPlaceholder('Search resources').fill('STORM');
  await expect(rows(page)).toHaveText([/Villain notes/]);
  await page.getByPlaceholder('Search resources').fill('');

  // Tags and the memo of the note.
  await row(page, 'Villain notes').click();
  await page.getByRole('tab', { name: 'Info' }).click();
  const details = page.getByTestId('resource-metadata');
  await details.getByLabel('New tag').fill('##twist');
  await details.getByRole('button', { name: 'Add', exact: true }).click();
  await expect(details.getByTestId('resource-tags')).toHaveText('#twist');
  await expect(details.getByLabel('New tag')).toHaveValue('');
  await details.getByRole('button', { name: 'Favourites' }).click();
  await expect(details.getByTestId('resource-favorite')).toHaveAttribute('data-favorite', 'true');
  await details.getByLabel('Memo').fill('The butler knows.');
  await expect(details.getByTestId('memo-status')).toHaveText('Saving…');
  await expect(details.getByTestId('memo-status')).toHaveText('Saved');
  await expect(details.getByLabel('Memo')).toHaveValue('The butler knows.');
  await page.screenshot({ path: testInfo.outputPath('resources-metadata.png') });

  await page.reload();
  await expect(page.getByTestId('resource-library')).toBeVisible();
  await page.getByRole('button', { name: 'Favourites' }).click();
  await expect(rows(page)).toHaveText([/Villain notes/]);
  await page.getByPlaceholder('Search resources').fill('twist');
  await row(page, 'Villain notes').click();
  await page.getByRole('tab', { name: 'Info' }).click();
  await expect(page.getByTestId('resource-metadata').getByLabel('Memo')).toHaveValue('The butler knows.');
  await expect(page.getByTestId('resource-tags')).toHaveText('#twist');

  // Another book's page lists nothing of this one; the first book's page lists all three.
  await page.goto(`${APP_ORIGIN}/book/book-1`);
  await expect(page.getByTestId('book-connected-resources')).toContainText('Resources (3)');
  await page.getByTestId('book-connected-resources').scrollIntoViewIfNeeded();
  await page.screenshot({ path: testInfo.outputPath('book-page-resources.png') });
  await page.getByTestId('book-connected-resources').getByTestId('resource-row').filter({ hasText: 'Tide tables' }).click();
  await expect(page).toHaveURL(/\/book\/book-1\/resources\?resourceId=/);
  await expect(page.getByRole('button', { name: 'Open link' })).toBeVisible();
  await page.goto(`${APP_ORIGIN}/book/book-2`);
  await expect(page.getByTestId('book-connected-resources')).toContainText('No resources are connected to this book.');
});

test('in a narrow window the viewer replaces the list and back returns to it; a lost file is chosen again', async ({ page }, testInfo) => {
  await page.setViewportSize({ width: 600, height: 860 });
  // A file kept in the browser's store of another profile: its bytes are not here.
  const lost = {
    id: '6f1c2a4e-0000-4000-8000-000000000002', title: 'Soundings', kind: 'file', location: 'browser:6f1c2a4e-0000-4000-8000-0000000000ff',
    mimeType: 'text/plain', notes: '', updatedAt: '2026-03-01T09:00:00.000Z', bookIds: [], favorite: false,
  };
  await openResources(page, '/resources', { 'tavrin.preferences.resources.library-1': JSON.stringify({ version: 1, resources: [lost] }) });
  await row(page, 'Soundings').click();
  const failed = page.getByTestId('resource-viewer-failed');
  await expect(failed).toContainText('The file cannot be found. Choose it again to reconnect it.');
  const chooser = page.waitForEvent('filechooser');
  await failed.getByRole('button', { name: 'Choose file again' }).click();
  await (await chooser).setFiles({ name: 'soundings.txt', mimeType: 'text/plain', buffer: Buffer.from('Twelve fathoms at the bar. 수심 12') });
  await expect(page.getByTestId('resource-text')).toHaveText('Twelve fathoms at the bar. 수심 12');
  await page.getByRole('button', { name: 'Back to list' }).click();

  await addNoteOrLink(page, 'Note', 'Harbour map', { notes: 'North pier, then the old crane.' });
  await expect(page.getByTestId('resource-detail')).toHaveCount(0);
  await row(page, 'Harbour map').click();
  await expect(page.getByTestId('resource-text')).toHaveText('North pier, then the old crane.');
  await expect(rows(page)).toHaveCount(0);
  await page.screenshot({ path: testInfo.outputPath('resources-narrow-viewer.png') });
  await page.getByRole('button', { name: 'Back to list' }).click();
  await expect(row(page, 'Harbour map')).toBeVisible();
  await expect(page.getByTestId('resource-detail')).toHaveCount(0);
});

test('the editor\'s resources panel comes back with the open entry at its scroll position', async ({ page }, testInfo) => {
  await page.setViewportSize({ width: 1280, height: 860 });
  const at = '2026-03-01T09:00:00.000Z';
  const lines = Array.from({ length: 120 }, (_, index) => `Line ${index + 1} of the harbour log.`).join('\n');
  const catalogue = {
    version: 1,
    resources: [{ id: '6f1c2a4e-0000-4000-8000-000000000001', title: 'Harbour log', kind: 'note', location: '', mimeType: 'text/plain', notes: lines, updatedAt: at, bookIds: ['book-1'], favorite: false }],
  };
  await seedLibrary(page, { 'tavrin.preferences.resources.library-1': JSON.stringify(catalogue) }, ['reading', 'storySettings', 'editor']);
  await page.goto(`${APP_ORIGIN}/note/doc-1/edit`);
  await expect(page.getByRole('textbox', { name: 'Document text' })).toContainText('The keeper counts the ships.');

  await page.getByTestId('manuscript-screen').getByRole('button', { name: 'Resources', exact: true }).click();
  const panel = page.getByTestId('editor-resources-panel');
  await panel.getByTestId('resource-row').filter({ hasText: 'Harbour log' }).click();
  const text = panel.getByTestId('resource-text');
  await expect(text).toContainText('Line 120 of the harbour log.');
  await text.evaluate((element) => element.scrollTo({ top: 600 }));
  const session = () => page.evaluate(() => JSON.parse(localStorage.getItem('tavrin.preferences.writing-session.library-1') ?? 'null'));
  await expect.poll(async () => (await session())?.resourceScroll).toBe(600);
  expect(await session()).toMatchObject({ documentId: 'doc-1', resourcesOpen: true, resourceId: catalogue.resources[0].id });

  await page.reload();
  await expect(page.getByRole('textbox', { name: 'Document text' })).toContainText('The keeper counts the ships.');
  await expect(panel.getByTestId('resource-text')).toContainText('Line 1 of the harbour log.');
  await expect.poll(() => panel.getByTestId('resource-text').evaluate((element) => element.scrollTop)).toBe(600);
  await page.screenshot({ path: testInfo.outputPath('editor-resources-panel.png') });

  // Back to the list, then closed: the next opening starts at the list.
  await panel.getByRole('button', { name: 'Back to list' }).click();
  await expect(panel.getByTestId('resource-row')).toHaveCount(1);
  await page.getByTestId('manuscript-screen').getByRole('button', { name: 'Resources', exact: true }).click();
  await expect(panel).toBeHidden();
});

test('a PDF shows its pages drawn in the panel and in the info card; a damaged PDF shows the failure', async ({ page }, testInfo) => {
  await page.setViewportSize({ width: 1280, height: 860 });
  await openResources(page);
  const attach = async (name: string, buffer: Buffer) => {
    await page.getByTestId('resource-library').getByRole('button', { name: 'Add', exact: true }).click();
    const chooser = page.waitForEvent('filechooser');
    await page.getByTestId('resource-add-file').click();
    await (await chooser).setFiles({ name, mimeType: 'application/pdf', buffer });
    await expect(row(page, name)).toBeVisible();
  };
  await attach('harbour chart.pdf', await chartPdf(2));
  await attach('torn chart.pdf', Buffer.from('%PDF-1.7\n1 0 obj\n<< /Type /Catalog /Pages 9 0 R'));

  // Both pages are drawn, each a quarter red like the page itself.
  await row(page, 'harbour chart.pdf').click();
  const detail = page.getByTestId('resource-detail');
  await expect(detail.getByTestId('resource-pdf')).toBeVisible();
  await expect.poll(() => page.evaluate(redShares, '[data-testid="resource-detail"] [data-testid="resource-pdf"]'))
    .toEqual([CHART_RED_SHARE, CHART_RED_SHARE]);
  await expect(page.locator('iframe')).toHaveCount(0);
  await page.screenshot({ path: testInfo.outputPath('resource-pdf-fill.png') });

  // The info card previews it 440 high.
  await page.getByRole('tab', { name: 'Info' }).click();
  const card = page.getByTestId('resource-metadata').getByTestId('resource-pdf');
  await expect.poll(async () => (await card.boundingBox())?.height).toBe(440);
  await expect.poll(() => page.evaluate(redShares, '[data-testid="resource-metadata"] [data-testid="resource-pdf"]'))
    .toEqual(expect.arrayContaining([CHART_RED_SHARE]));

  await page.getByRole('tab', { name: 'View' }).click();
  await row(page, 'torn chart.pdf').click();
  await expect(detail.getByTestId('resource-viewer-failed')).toBeVisible();
  await expect(detail.getByTestId('resource-pdf')).toHaveCount(0);
});
