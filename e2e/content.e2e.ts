import { expect, test, type Page } from '@playwright/test';
import { HARNESS_ORIGIN } from './origins';
import type { TavrinContentHarness } from './harness/content';

const HARNESS = `${HARNESS_ORIGIN}/content.html`;

declare global {
  interface Window {
    tavrinContent: TavrinContentHarness;
  }
}

async function openHarness(page: Page): Promise<void> {
  await page.goto(HARNESS);
  await expect(page.locator('body[data-ready="true"]')).toBeAttached();
}

test('a library written through the content store is found again by a new store after a reload', async ({ page }) => {
  await openHarness(page);
  const written = await page.evaluate(async () => {
    const store = await window.tavrinContent.store();
    const at = (day: number) => `2026-03-0${day}T09:00:00.000Z`;
    await store.saveBook({ id: 'book-1', title: 'Harbour', description: 'A novel', createdAt: at(1), updatedAt: at(1) });
    const image = await store.saveAttachment(new Uint8Array([0x89, 0x50, 0x4e, 0x47, 13, 10, 26, 10]), 'image/png', at(1));
    const documents: [string, string, string][] = [
      ['doc-1', 'Arrival', 'The lighthouse keeper counts the ships.\n\nA second paragraph.'],
      ['doc-2', 'Storm', 'Rain on the harbour wall.'],
      ['doc-3', 'Notes', 'Loose ends, 100% to be cut.'],
    ];
    for (const [id, title, body] of documents) {
      await store.saveDocument({
        id, bookId: 'book-1', title, body, imageAttachmentIds: id === 'doc-1' ? [image.id] : [], createdAt: at(1), updatedAt: at(2),
      });
    }
    await store.deleteDocument('doc-2', at(3), 90);
    const trashedBeforeRestore = (await store.listTrash()).map((item) => item.id);
    await store.restoreDocument('doc-2');
    await store.deleteDocument('doc-3', at(4), 90);
    const opened = await store.getDocument('doc-1');
    if (!opened) throw new Error('doc-1 did not open');
    const archived = await store.archiveManuscript(opened);
    return {
      image: image.id,
      trashedBeforeRestore,
      snapshot: { id: archived.snapshot.id, stage: archived.snapshot.stage },
      manuscript: archived.document.manuscript,
      heard: window.tavrinContent.heard(),
    };
  });
  expect(written.trashedBeforeRestore).toEqual(['doc-2']);
  expect(written.snapshot.stage).toBe(0);
  expect(written.manuscript).toEqual({ manuscriptId: 'doc-1', stage: 1, basedOnVersionId: written.snapshot.id });
  // Every write reached the page's subscriber, in order.
  expect(written.heard).toEqual([
    { method: 'saveBook', bookId: 'book-1' }, { method: 'saveAttachment' },
    { method: 'saveDocument' }, { method: 'saveDocument' }, { method: 'saveDocument' },
    { method: 'deleteDocument' }, { method: 'restoreDocument' }, { method: 'deleteDocument' }, { method: 'archiveManuscript' },
  ]);

  await page.reload();
  await expect(page.locator('body[data-ready="true"]')).toBeAttached();
  const found = await page.evaluate(async (image) => {
    const store = await window.tavrinContent.store();
    const doc1 = await store.getDocument('doc-1');
    const attachment = await store.getAttachmentContent(image);
    return {
      books: (await store.listBooks()).map((book) => [book.id, book.title, book.description]),
      documents: (await store.listDocumentSummaries('book-1')).map((summary) => summary.id).sort(),
      doc1: doc1 && { body: doc1.body, images: doc1.imageAttachmentIds, manuscript: doc1.manuscript },
      doc2: (await store.getDocument('doc-2'))?.title,
      snapshots: (await store.listManuscriptSnapshots('doc-1')).map((snapshot) => [snapshot.id, snapshot.stage, snapshot.body]),
      trash: (await store.listTrash()).map((item) => [item.id, item.entityType, item.purgeAt]),
      search: (await store.searchDocuments('LIGHTHOUSE')).map((hit) => [hit.entityType, hit.id]),
      percent: (await store.searchDocuments('100%')).map((hit) => hit.id),
      attachment: attachment && { bytes: [...attachment.bytes], mimeType: attachment.mimeType },
      heard: window.tavrinContent.heard(),
    };
  }, written.image);
  expect(found).toEqual({
    books: [['book-1', 'Harbour', 'A novel']],
    documents: ['doc-1', 'doc-2'],
    doc1: {
      body: 'The lighthouse keeper counts the ships.\n\nA second paragraph.',
      images: [written.image],
      manuscript: written.manuscript,
    },
    doc2: 'Storm',
    snapshots: [[written.snapshot.id, 0, 'The lighthouse keeper counts the ships.\n\nA second paragraph.']],
    trash: [['doc-3', 'document', '2026-06-02T09:00:00.000Z']],
    search: [['document', 'doc-1']],
    // The trashed document is not searched.
    percent: [],
    attachment: { bytes: [0x89, 0x50, 0x4e, 0x47, 13, 10, 26, 10], mimeType: 'image/png' },
    heard: [],
  });
});
