// An onboarded program with one book and one document, opened in the editor as the book screen opens it.

import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { By, type Tavrin, type WebDriver, type WebElement, type World, elementText, expect, launch, waitFor } from './tavrin';

// Before the page's own code: an onboarded device and the test hook that hands over the screens' content store.
const PREPARE = `
Object.defineProperty(window, '__TAVRIN_TEST_HOOKS__', { value: {}, configurable: true });
if (!localStorage.getItem('tavrin.preferences.library.onboarding-complete')) {
  localStorage.setItem('tavrin.preferences.identity.current', JSON.stringify({ id: 'library-1', status: 'active', displayUid: '12345678' }));
  localStorage.setItem('tavrin.preferences.library.onboarding-complete', 'true');
  localStorage.setItem('tavrin.preferences.guidance.coachmarks.v1', JSON.stringify({ completed: ['home', 'bookForm', 'book', 'storyList', 'bookSettings'], suppressed: [] }));
}`;

/** A book with one document, stored through the screens' own content store, opened in the editor. */
export async function openDocument(driver: WebDriver): Promise<WebElement> {
  const seeded = await driver.executeAsyncScript<string>(`const done = arguments[arguments.length - 1];
    (async () => {
      const hooks = window.__TAVRIN_TEST_HOOKS__;
      while (!hooks.content) await new Promise((resolve) => setTimeout(resolve, 100));
      const store = await hooks.content();
      const at = '2026-03-01T09:00:00.000Z';
      await store.saveBook({ id: 'book-1', title: 'Harbour', description: '', createdAt: at, updatedAt: at });
      await store.saveDocument({ id: 'doc-1', bookId: 'book-1', title: 'Arrival', body: 'The ship came in.', imageAttachmentIds: [], createdAt: at, updatedAt: at });
    })().then(() => done('ok'), (error) => done(String(error)));`);
  expect(seeded).toBe('ok');
  // Within the running page, as the book screen's edit action moves there (a reload would start at the library).
  await driver.executeScript(`history.pushState(null, '', '/note/doc-1/edit'); dispatchEvent(new PopStateEvent('popstate'));`);
  const editor = await driver.wait(async () => (await driver.findElements(By.css('.ProseMirror')))[0], 20_000);
  await waitFor('the document in the editor', async () => (await elementText(driver, editor)).includes('The ship came in.'));
  return editor;
}

/** The test build started on a fresh profile that is onboarded, with `env` for its seams. */
export async function prepared(world: World, env: Record<string, string>): Promise<Tavrin> {
  const script = join(world.dir, 'prepare.js');
  writeFileSync(script, PREPARE);
  const tavrin = await launch(world, { env: { TAVRIN_TEST_USER_SCRIPT: script, LANG: 'en_US.UTF-8', ...env } });
  await tavrin.started();
  return tavrin;
}
