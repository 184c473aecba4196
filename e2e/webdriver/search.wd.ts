// Search and trash in the real program: a sentence typed into a document is found from the home screen's
// search, and a piece of writing moved to the trash from its book comes back from the trash.

import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

import {
  By, Key, type WebDriver, type WebElement, byTestId, elementText, expect, launch, pressKeys, test, typeInto, waitFor,
} from './tavrin';

// Before the page's own code: an onboarded device whose guides were seen, and the test hook that hands over the
// screens' content store.
const PREPARE = `
Object.defineProperty(window, '__TAVRIN_TEST_HOOKS__', { value: {}, configurable: true });
if (!localStorage.getItem('tavrin.preferences.library.onboarding-complete')) {
  localStorage.setItem('tavrin.preferences.identity.current', JSON.stringify({ id: 'library-1', status: 'active', displayUid: '12345678' }));
  localStorage.setItem('tavrin.preferences.library.onboarding-complete', 'true');
  localStorage.setItem('tavrin.preferences.guidance.coachmarks.v1', JSON.stringify({
    completed: ['home', 'bookForm', 'book', 'storyList', 'bookSettings', 'editor', 'paragraph', 'trash', 'trashRestore'], suppressed: [] }));
}`;

// Moves within the running page, as the app's own links do.
const moveTo = (driver: WebDriver, path: string) =>
  driver.executeScript(`history.pushState(null, '', arguments[0]); dispatchEvent(new PopStateEvent('popstate'));`, path);

// The stored body of a document, read through the screens' own content store.
const storedBody = (driver: WebDriver, id: string) => driver.executeAsyncScript<string>(`const done = arguments[arguments.length - 1];
  window.__TAVRIN_TEST_HOOKS__.content().then((store) => store.getDocument(arguments[0])).then((d) => done(d ? d.body : ''), (e) => done(String(e)));`, id);

async function button(scope: WebDriver | WebElement, label: string): Promise<WebElement> {
  return waitFor(`the button "${label}"`, async () => {
    for (const candidate of await scope.findElements(By.css('button'))) {
      const name = (await candidate.getAttribute('aria-label')) || (await candidate.getText());
      if (name.trim() === label && await candidate.isDisplayed()) return candidate;
    }
    return undefined;
  }, 20_000, 200);
}

// Clicks once whatever slides or fades over the element has moved away (the card's actions slide in).
async function press(element: WebElement): Promise<void> {
  await waitFor('the element to take the click', async () => {
    await element.click();
    return true;
  }, 10_000, 200);
}

test('a typed document is found by search, and a trashed one is restored from the trash', async ({ world }) => {
  const script = join(world.dir, 'prepare.js');
  writeFileSync(script, PREPARE);
  const tavrin = await launch(world, { env: { TAVRIN_TEST_USER_SCRIPT: script, LANG: 'en_US.UTF-8' } });
  await tavrin.started();
  const { driver } = tavrin;

  const seeded = await driver.executeAsyncScript<string>(`const done = arguments[arguments.length - 1];
    (async () => {
      const hooks = window.__TAVRIN_TEST_HOOKS__;
      while (!hooks.content) await new Promise((resolve) => setTimeout(resolve, 100));
      const store = await hooks.content();
      const at = '2026-03-01T09:00:00.000Z';
      await store.saveBook({ id: 'book-1', title: 'Harbour', description: '', createdAt: at, updatedAt: at });
      await store.saveDocument({ id: 'doc-1', bookId: 'book-1', title: 'Arrival', body: 'The ship came in.', imageAttachmentIds: [], createdAt: at, updatedAt: at });
      await store.saveDocument({ id: 'doc-2', bookId: 'book-1', title: 'Departure', body: 'Gulls over the pier.', imageAttachmentIds: [], createdAt: at, updatedAt: at });
    })().then(() => done('ok'), (error) => done(String(error)));`);
  expect(seeded).toBe('ok');

  // Typed into the editor, saved by the editor itself.
  await moveTo(driver, '/note/doc-1/edit');
  const editor = await driver.wait(async () => (await driver.findElements(By.css('.ProseMirror')))[0], 20_000);
  await waitFor('the document in the editor', async () => (await elementText(driver, editor)).includes('The ship came in.'));
  await editor.click();
  await pressKeys(driver, Key.CONTROL, Key.END);
  await typeInto(driver, editor, ' A lighthouse beacon swept the bay.');
  await waitFor('the typed sentence to be saved', async () => (await storedBody(driver, 'doc-1')).includes('beacon swept'), 30_000);

  // Found from the home screen's search, with the words around the match.
  await moveTo(driver, '/library');
  await press(await button(driver, 'Search the library'));
  const overlay = await byTestId(driver, 'search-overlay');
  const field = await overlay.findElement(By.css('input'));
  await typeInto(driver, field, 'beacon');
  const result = await waitFor('the typed document among the results', async () => {
    for (const row of await overlay.findElements(By.css('[data-testid="search-result"]'))) {
      if ((await elementText(driver, row)).includes('Arrival')) return row;
    }
    return undefined;
  }, 20_000, 200);
  expect(await elementText(driver, result)).toContain('A lighthouse beacon swept the bay.');
  expect(await elementText(driver, await result.findElement(By.css('mark')))).toBe('beacon');
  await world.keepScreen(tavrin);
  await result.click();
  await waitFor('the reading route of the document', async () => (await driver.executeScript<string>('return location.pathname;')) === '/note/doc-1');

  // Moved to the trash from its book, then restored from the trash.
  await moveTo(driver, '/book/book-1');
  const card = await waitFor('the card of "Departure"', async () => {
    for (const candidate of await driver.findElements(By.css('[data-testid="document-card"]'))) {
      if ((await elementText(driver, candidate)).includes('Departure')) return candidate;
    }
    return undefined;
  }, 20_000, 200);
  await press(await button(card, 'Writing actions'));
  await press(await button(card, 'Delete'));
  await waitFor('"Departure" to leave the book', async () => !(await elementText(driver, await byTestId(driver, 'document-list'))).includes('Departure'));

  await moveTo(driver, '/trash');
  const item = await byTestId(driver, 'trash-item');
  const itemText = await elementText(driver, item);
  expect(itemText).toContain('Departure');
  expect(itemText).toContain('Harbour');
  await world.keepScreen(tavrin);
  await press(await button(item, 'Restore'));
  await byTestId(driver, 'trash-empty');
  // Reached by a move the router did not make, the trash has no screen of its own before it: back is the library.
  await press(await button(driver, 'Back'));
  await waitFor('the library', async () => (await driver.executeScript<string>('return location.pathname;')) === '/library');
  await moveTo(driver, '/book/book-1');
  await waitFor('the book again, with "Departure" back', async () => (await elementText(driver, await byTestId(driver, 'document-list'))).includes('Departure'));
  expect(await storedBody(driver, 'doc-2')).toBe('Gulls over the pier.');
  await world.keepScreen(tavrin);
  await tavrin.quit();
});
