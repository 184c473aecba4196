// A library for a test to work in, stored through the screens' own content store (the test build's hook).

import type { WebDriver } from 'selenium-webdriver';

/** A user script (TAVRIN_TEST_USER_SCRIPT) run before the page's own code: an onboarded device whose coach-mark
 * tours up to the editor's are done, and the test hook that hands over the screens' content store. */
export const ONBOARDED_DEVICE_SCRIPT = `
Object.defineProperty(window, '__TAVRIN_TEST_HOOKS__', { value: {}, configurable: true });
if (!localStorage.getItem('tavrin.preferences.library.onboarding-complete')) {
  localStorage.setItem('tavrin.preferences.identity.current', JSON.stringify({ id: 'library-1', status: 'active', displayUid: '12345678' }));
  localStorage.setItem('tavrin.preferences.library.onboarding-complete', 'true');
  localStorage.setItem('tavrin.preferences.guidance.coachmarks.v1', JSON.stringify({ completed: ['home', 'bookForm', 'book', 'storyList', 'bookSettings', 'editor'], suppressed: [] }));
}`;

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
