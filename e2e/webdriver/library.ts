// A library for a test to work in, stored through the screens' own content store (the test build's hook).

import type { WebDriver } from 'selenium-webdriver';

/** Stores the book "Harbour" (book-1) holding the document "Arrival" (doc-1, "The ship came in."). Needs the
 * page's test hooks (`__TAVRIN_TEST_HOOKS__`, defined by a user script before the page's own code). */
export async function seedHarbourBook(driver: WebDriver): Promise<void> {
  const seeded = await driver.executeAsyncScript<string>(`const done = arguments[arguments.length - 1];
    (async () => {
      const hooks = window.__TAVRIN_TEST_HOOKS__;
      while (!hooks.content) await new Promise((resolve) => setTimeout(resolve, 100));
      const store = await hooks.content();
      const at = '2026-03-01T09:00:00.000Z';
      await store.saveBook({ id: 'book-1', title: 'Harbour', description: '', createdAt: at, updatedAt: at });
      await store.saveDocument({ id: 'doc-1', bookId: 'book-1', title: 'Arrival', body: 'The ship came in.', imageAttachmentIds: [], createdAt: at, updatedAt: at });
    })().then(() => done('ok'), (error) => done(String(error)));`);
  if (seeded !== 'ok') throw new Error(`the library was not stored: ${seeded}`);
}
