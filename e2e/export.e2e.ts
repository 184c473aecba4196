import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { expect as baseExpect, test, type Page } from '@playwright/test';
import { startBackendStandIn, type BackendStandIn } from '../mobile/src/testing/backendStandIn';
import { routeApiToStandIn } from './backendRoute';
import { APP_ORIGIN } from './origins';
import { LIBRARY_GUIDES, seedOnboardedDevice } from './pageSeed';

// A fresh profile creates its database on the first start, and the PDF's fonts are megabytes.
const expect = baseExpect.configure({ timeout: 30_000 });
test.describe.configure({ timeout: 180_000 });

const APP = APP_ORIGIN;
let backend: BackendStandIn;

test.beforeAll(async () => {
  // The stand-in serves the downloadable fonts, the PDF's text font among them.
  backend = await startBackendStandIn({ fonts: join(process.cwd(), '..', 'mobile', 'fonts') });
});
test.afterAll(async () => {
  await backend?.stop();
});

type Store = {
  saveBook(book: object): Promise<void>;
  saveDocument(document: object): Promise<void>;
  getBook(id: string): Promise<{ coverAttachmentId?: string } | undefined>;
  getAttachmentContent(hash: string): Promise<{ bytes: Uint8Array; mimeType: string } | undefined>;
};

async function openBook(page: Page, documents: { id: string; title: string; body: string }[]): Promise<void> {
  await routeApiToStandIn(page.context(), () => backend, APP);
  await seedOnboardedDevice(page, { hooks: true, seenGuides: [...LIBRARY_GUIDES, 'reading', 'storySettings'] });
  await page.goto(`${APP}/library`);
  await expect(page.getByTestId('home-bookshelf')).toBeVisible();
  await page.evaluate(async (documents) => {
    const hooks = (window as unknown as { __TAVRIN_TEST_HOOKS__: { content: () => Promise<Store> } }).__TAVRIN_TEST_HOOKS__;
    const store = await hooks.content();
    const at = '2026-03-01T09:00:00.000Z';
    await store.saveBook({ id: 'book-1', title: 'Harbour Tales', description: '', createdAt: at, updatedAt: at });
    for (const document of documents) {
      await store.saveDocument({ ...document, bookId: 'book-1', imageAttachmentIds: [], createdAt: at, updatedAt: at });
    }
  }, documents);
  await page.goto(`${APP}/book/book-1`);
  await expect(page.getByTestId('book-screen')).toBeVisible();
}

test('a book of three chapters exports as a three-page PDF whose text holds the titles and the page numbers', async ({ page }, testInfo) => {
  await page.setViewportSize({ width: 1280, height: 900 });
  await openBook(page, [
    { id: 'doc-1', title: 'Arrival at the harbour', body: 'Rain on the **harbour** wall. 🙂' },
    { id: 'doc-2', title: '두 번째 이야기', body: '바다는 조용했다.' },
    { id: 'doc-3', title: 'Departure', body: 'The ferry left at dawn.' },
  ]);
  await expect(page.getByText('Departure')).toBeVisible();
  await page.getByRole('button', { name: 'Book menu' }).click();
  await page.getByTestId('book-menu').getByText('Export', { exact: true }).click();
  const download = page.waitForEvent('download');
  await page.getByText('PDF', { exact: true }).click();
  const file = join(mkdtempSync(join(tmpdir(), 'tavrin-export-')), 'book.pdf');
  await (await download).saveAs(file);
  expect((await download).suggestedFilename()).toBe('Harbour Tales.pdf');
  // Outside the shell the writer is told a download started, not that the file was saved.
  await expect(page.getByTestId('reading-notice')).toContainText('The download has started.');
  await page.screenshot({ path: testInfo.outputPath('pdf-export.png') });

  const pages = execFileSync('pdftotext', ['-raw', '-enc', 'UTF-8', file, '-'], { encoding: 'utf8' }).split('\f').slice(0, -1);
  expect(pages).toHaveLength(3);
  expect(pages[0]).toContain('Arrival at the harbour');
  expect(pages[0]).toContain('Rain on the harbour wall. 🙂');
  expect(pages[1]).toContain('두 번째 이야기');
  expect(pages[1]).toContain('바다는 조용했다.');
  expect(pages[2]).toContain('Departure');
  pages.forEach((text, index) => expect(text).toContain(`${index + 1} / 3`));
  expect(readFileSync(file).subarray(0, 5).toString()).toBe('%PDF-');
});

test('a 4000 x 3000 photo chosen as a cover is stored as a JPEG of at most 1600 px and 5 MiB', async ({ page }, testInfo) => {
  await page.setViewportSize({ width: 1280, height: 900 });
  // A grainy photo: noise keeps the JPEG large, as a camera's is.
  const photo = join(mkdtempSync(join(tmpdir(), 'tavrin-photo-')), 'photo.jpg');
  execFileSync('convert', ['-seed', '7', '-size', '4000x3000', 'plasma:red-blue', '+noise', 'Gaussian', '-quality', '92', photo]);
  expect(readFileSync(photo).length).toBeGreaterThan(5_242_880);

  await openBook(page, [{ id: 'doc-1', title: 'Arrival', body: 'Rain.' }]);
  await page.getByRole('button', { name: 'Book menu' }).click();
  const chooser = page.waitForEvent('filechooser');
  await page.getByTestId('book-menu').getByText('Change cover', { exact: true }).click();
  await (await chooser).setFiles(photo);
  await expect(page.getByTestId('book-detail-cover').getByTestId('book-cover-image')).toBeVisible();
  await page.screenshot({ path: testInfo.outputPath('cover.png') });

  const stored = await page.evaluate(async () => {
    const hooks = (window as unknown as { __TAVRIN_TEST_HOOKS__: { content: () => Promise<Store> } }).__TAVRIN_TEST_HOOKS__;
    const store = await hooks.content();
    const hash = (await store.getBook('book-1'))?.coverAttachmentId;
    const content = hash === undefined ? undefined : await store.getAttachmentContent(hash);
    if (content === undefined) return undefined;
    const bitmap = await createImageBitmap(new Blob([content.bytes as BlobPart], { type: content.mimeType }));
    return { mimeType: content.mimeType, bytes: content.bytes.length, width: bitmap.width, height: bitmap.height };
  });
  expect(stored).toBeDefined();
  expect(stored!.mimeType).toBe('image/jpeg');
  expect(Math.max(stored!.width, stored!.height)).toBeLessThanOrEqual(1600);
  expect(stored!.width / stored!.height).toBeCloseTo(4 / 3, 2);
  expect(stored!.bytes).toBeLessThanOrEqual(5_242_880);
});
