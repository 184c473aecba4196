import { expect as baseExpect, test, type Page } from '@playwright/test';
import { APP_ORIGIN } from './origins';
import { LIBRARY_GUIDES, seedOnboardedDevice } from './pageSeed';

// A fresh profile creates its database on the first start, which takes a few seconds in headless Chromium.
const expect = baseExpect.configure({ timeout: 20_000 });
test.describe.configure({ timeout: 120_000 });

// A 30 x 40 red PNG: Mina's portrait as the writer picks it.
const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAB4AAAAoCAIAAABmcd1FAAAALElEQVR4nO3MMQ0AAAgDsMmZfxXIQgUHSZPezbRHolar1Wq1Wq1Wq9Xq//UCLUAgzGfySjkAAAAASUVORK5CYII=',
  'base64',
);

type Store = {
  saveBook(book: object): Promise<void>;
  saveDocument(document: object): Promise<void>;
  getBook(id: string): Promise<{ characters?: { id: string; name: string; alias: string; illustrationAttachmentId?: string; illustrationCrop?: unknown }[] } | undefined>;
  getDocument(id: string): Promise<{ body: string } | undefined>;
};

async function seedChapter(page: Page): Promise<void> {
  await page.evaluate(async () => {
    const hooks = (window as unknown as { __TAVRIN_TEST_HOOKS__: { content: () => Promise<Store> } }).__TAVRIN_TEST_HOOKS__;
    const content = await hooks.content();
    const at = '2026-03-01T09:00:00.000Z';
    await content.saveBook({ id: 'book-1', title: 'Harbour', description: '', createdAt: at, updatedAt: at });
    await content.saveDocument({ id: 'doc-1', bookId: 'book-1', title: 'Arrival', body: 'The ferry was late.\n\nWelcome aboard.', imageAttachmentIds: [], createdAt: at, updatedAt: at });
  });
}

const stored = <T,>(page: Page, read: (content: Store) => Promise<T>) => page.evaluate(async (source) => {
  const hooks = (window as unknown as { __TAVRIN_TEST_HOOKS__: { content: () => Promise<Store> } }).__TAVRIN_TEST_HOOKS__;
  // eslint-disable-next-line no-new-func
  return (new Function('content', `return (${source})(content);`) as (content: Store) => Promise<T>)(await hooks.content());
}, read.toString());

test('a character "Mina" is added with a cropped portrait and becomes the speaker of a line, shown beside it', async ({ page }, testInfo) => {
  await page.setViewportSize({ width: 1280, height: 900 });
  await seedOnboardedDevice(page, { hooks: true, seenGuides: [...LIBRARY_GUIDES, 'reading', 'storySettings', 'editor', 'resourceReferencePanel'] });
  await page.goto(`${APP_ORIGIN}/library`);
  await expect(page.getByTestId('home-bookshelf')).toBeVisible();
  await seedChapter(page);
  await page.goto(`${APP_ORIGIN}/note/doc-1/edit`);
  const editable = page.getByRole('textbox', { name: 'Document text' });
  await expect(editable).toContainText('Welcome aboard.');
  await editable.getByText('Welcome aboard.').click();
  await page.keyboard.press('End');

  // The characters tool opens the popover; the book has none yet.
  await page.getByRole('toolbar', { name: 'Writing tools' }).getByRole('button', { name: 'Characters' }).click();
  const popover = page.getByRole('dialog', { name: 'Characters' });
  await expect(popover.getByText('No characters yet. Add one to use in dialogue.')).toBeVisible();
  await popover.getByRole('button', { name: 'Add' }).click();

  // A picked picture waits for its crop, then shows as the portrait of the form.
  const chooser = page.waitForEvent('filechooser');
  await popover.getByRole('button', { name: 'Choose image' }).click();
  await (await chooser).setFiles({ name: 'mina.png', mimeType: 'image/png', buffer: PNG });
  const crop = page.getByRole('dialog', { name: 'Crop illustration' });
  await expect(crop.getByRole('button', { name: 'Done' })).toBeEnabled();
  await crop.getByRole('button', { name: 'Done' }).click();
  await expect(crop).toBeHidden();
  const form = popover.getByTestId('character-form');
  await expect(form.getByRole('img', { name: 'Illustration' })).toBeVisible();

  // A space in the alias is refused before anything is stored.
  await form.getByLabel('Name').fill('Mina');
  await form.getByLabel('Alias').fill('mi na');
  await form.getByRole('button', { name: 'Add character' }).click();
  await expect(popover.getByText('Use an alias of up to 40 characters without spaces, colons or parentheses.')).toBeVisible();
  await form.getByLabel('Alias').fill(':mina');
  await form.getByRole('button', { name: 'Add character' }).click();
  const row = popover.getByRole('button', { name: 'Insert Mina' });
  await expect(row).toBeVisible();
  await expect(row.getByRole('img', { name: 'Illustration of Mina' }).locator('img')).toBeVisible();
  const character = (await stored(page, (content) => content.getBook('book-1')))?.characters?.[0];
  expect(character).toMatchObject({ name: 'Mina', alias: 'mina', illustrationAttachmentId: expect.stringMatching(/^[0-9a-f]{64}$/) });
  expect(character?.illustrationCrop).toBeUndefined();
  // The 30 x 40 picture is stored as its cropped 320 x 320 face square, a PNG like the picked one.
  const portrait = await page.evaluate(async (hash) => {
    const hooks = (window as unknown as { __TAVRIN_TEST_HOOKS__: { content: () => Promise<{ getAttachmentContent(hash: string): Promise<{ bytes: Uint8Array; mimeType: string } | undefined> }> } }).__TAVRIN_TEST_HOOKS__;
    const content = await (await hooks.content()).getAttachmentContent(hash);
    if (!content) return null;
    const bitmap = await createImageBitmap(new Blob([content.bytes as BlobPart], { type: content.mimeType }));
    return { mimeType: content.mimeType, width: bitmap.width, height: bitmap.height };
  }, character?.illustrationAttachmentId as string);
  expect(portrait).toEqual({ mimeType: 'image/png', width: 320, height: 320 });
  await page.screenshot({ path: testInfo.outputPath('characters-popover.png') });

  // Choosing her makes her the speaker of the caret's line.
  await row.click();
  await expect(popover).toBeHidden();
  // In the text the speaker shows as her portrait and name.
  const speaker = editable.locator('[data-character-alias="mina"]');
  await expect(speaker).toHaveText('Mina');
  await expect(speaker.getByRole('img', { name: 'Mina' }).locator('img')).toBeVisible();
  await page.screenshot({ path: testInfo.outputPath('characters-editor.png') });
  await expect.poll(() => stored(page, (content) => content.getDocument('doc-1').then((document) => document?.body)))
    .toBe('The ferry was late.\n\n(:mina) Welcome aboard.');

  // Read back, her line stands beside her portrait.
  await page.goto(`${APP_ORIGIN}/note/doc-1`);
  const line = page.getByTestId('reading-view').locator('[data-dialogue-character]', { hasText: 'Welcome aboard.' });
  await expect(line).toHaveAttribute('data-dialogue-character', character?.id as string);
  await expect(line.getByRole('img', { name: 'Illustration of Mina' }).locator('img')).toBeVisible();
  await page.screenshot({ path: testInfo.outputPath('characters-reading.png') });
});
