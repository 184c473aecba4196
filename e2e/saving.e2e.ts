import { expect, test, type Page } from '@playwright/test';
import { HARNESS_ORIGIN } from './origins';
import type { TavrinSavingHarness } from './harness/saving';

const HARNESS = `${HARNESS_ORIGIN}/saving.html`;

declare global {
  interface Window {
    tavrinSaving: TavrinSavingHarness;
  }
}

async function openHarness(page: Page): Promise<void> {
  await page.goto(HARNESS);
  await expect(page.locator('body[data-ready="true"]')).toBeAttached();
}

/** Stores an empty chapter in a book, as the library would before the writer opens it. */
async function seedChapter(page: Page): Promise<void> {
  await page.evaluate(async () => {
    const store = await window.tavrinSaving.store();
    const at = '2026-03-01T09:00:00.000Z';
    await store.saveBook({ id: 'book-1', title: 'Harbour', description: '', createdAt: at, updatedAt: at });
    await store.saveDocument({ id: 'doc-1', bookId: 'book-1', title: 'Arrival', body: '', imageAttachmentIds: [], createdAt: at, updatedAt: at });
  });
}

async function openEditor(page: Page): Promise<void> {
  await page.evaluate(() => window.tavrinSaving.open('doc-1'));
  await expect(page.getByTestId('phase')).toHaveAttribute('data-phase', 'saved');
}

const storedBody = (page: Page) => page.evaluate(async () => (await (await window.tavrinSaving.store()).getDocument('doc-1'))?.body);

test('text typed in the editor is the stored document body within a second', async ({ page }) => {
  await openHarness(page);
  await seedChapter(page);
  await openEditor(page);
  await page.getByTestId('body').locator('[contenteditable]').click();
  await page.keyboard.type('Hello');
  await expect.poll(() => storedBody(page), { timeout: 1000, intervals: [50] }).toBe('Hello');
  await expect(page.getByTestId('phase')).toHaveAttribute('data-phase', 'saved');
  // Nothing is left to recover once the text is stored.
  const recoveries = await page.evaluate(async () => (await window.tavrinSaving.store()).listEditorV2Recoveries('doc-1'));
  expect(recoveries).toEqual([]);
});

test('with the store failing, the text survives a reload as a recovery that is stored when accepted', async ({ page }) => {
  await openHarness(page);
  await seedChapter(page);
  await openEditor(page);
  await page.evaluate(() => window.tavrinSaving.failDraftUpdates());
  await page.getByTestId('body').locator('[contenteditable]').click();
  await page.keyboard.type('Hello');
  await expect(page.getByTestId('phase')).toHaveAttribute('data-phase', 'error');
  await expect(page.getByTestId('phase')).toHaveAttribute('data-surface', 'error');
  expect(await storedBody(page)).toBe('');
  await expect
    .poll(() => page.evaluate(async () => (await (await window.tavrinSaving.store()).listEditorV2Recoveries('doc-1')).map((r) => r.document.body)))
    .toEqual(['Hello']);

  // The page goes away with the save failed; the next opening offers what was typed.
  await page.reload();
  await expect(page.locator('body[data-ready="true"]')).toBeAttached();
  await page.evaluate(() => window.tavrinSaving.open('doc-1'));
  const recovery = page.getByTestId('recovery');
  await expect(recovery).toHaveCount(1);
  await expect(recovery).toContainText('Hello');
  await recovery.getByRole('button', { name: 'Restore' }).click();
  await expect(page.getByTestId('body')).toHaveText('Hello');
  expect(await storedBody(page)).toBe('Hello');
  const left = await page.evaluate(async () => (await window.tavrinSaving.store()).listEditorV2Recoveries('doc-1'));
  expect(left).toEqual([]);
});

test('pictures are scaled and re-encoded by the page canvas: a large JPEG stays JPEG, a GIF becomes PNG', async ({ page }) => {
  await openHarness(page);
  const prepared = await page.evaluate(async () => {
    const picture = async (width: number, height: number, type: string, name: string) => {
      const canvas = new OffscreenCanvas(width, height);
      const context = canvas.getContext('2d') as OffscreenCanvasRenderingContext2D;
      context.fillStyle = '#3a6';
      context.fillRect(0, 0, width, height);
      const blob = await canvas.convertToBlob({ type: type === 'image/gif' ? 'image/png' : type });
      return new File([blob], name, { type });
    };
    // Chromium cannot encode GIF; a PNG labelled GIF still decodes, and must come back as PNG.
    return window.tavrinSaving.preparePictures([
      await picture(4000, 3000, 'image/jpeg', 'large.jpg'),
      await picture(300, 200, 'image/gif', 'small.gif'),
    ]);
  });
  expect(prepared).toEqual([
    { type: 'image/jpeg', width: 1920, height: 1440 },
    { type: 'image/png', width: 300, height: 200 },
  ]);
});
