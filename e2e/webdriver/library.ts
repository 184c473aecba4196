// A library as a writer who has finished onboarding has it: the program started with an onboarded device, and
// books and documents stored through the screens' own content store.

import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { By, type WebDriver, type WebElement } from 'selenium-webdriver';
import { expect } from '@playwright/test';

import { type Tavrin, type World, launch } from './program';
import { waitFor } from './processes';
import { elementText } from './screen';
import { programWindow, xdotool } from './xdotool';

/** Before the page's own code: an onboarded device and the test hook that hands over the screens' content store;
 * `seenGuides` names further guides the writer has already seen. */
export const onboardedDevice = (seenGuides: readonly string[] = []) => `
Object.defineProperty(window, '__TAVRIN_TEST_HOOKS__', { value: {}, configurable: true });
if (!localStorage.getItem('tavrin.preferences.library.onboarding-complete')) {
  localStorage.setItem('tavrin.preferences.identity.current', JSON.stringify({ id: 'library-1', status: 'active', displayUid: '12345678' }));
  localStorage.setItem('tavrin.preferences.library.onboarding-complete', 'true');
  localStorage.setItem('tavrin.preferences.guidance.coachmarks.v1', JSON.stringify({
    completed: ['home', 'bookForm', 'book', 'storyList', 'bookSettings', 'editor', 'paragraph', 'resourceReferencePanel', 'trash', 'trashRestore', 'my', ...${JSON.stringify(seenGuides)}], suppressed: [] }));
}`;

/** The test build of an onboarded device, started and settled: on a fresh profile, or on `profile` to start again;
 * `seenGuides` names further guides the writer has already seen; `watch` is a script every load of the page runs
 * after that preparation. */
export async function launchOnboarded(
  world: World, env: Record<string, string> = {}, profile?: string, seenGuides: readonly string[] = [], watch = '',
): Promise<Tavrin> {
  const script = join(world.dir, 'prepare.js');
  writeFileSync(script, onboardedDevice(seenGuides) + watch);
  const tavrin = await launch(world, { profile, env: { TAVRIN_TEST_USER_SCRIPT: script, LANG: 'en_US.UTF-8', ...env } });
  await tavrin.started();
  return tavrin;
}

/** A document of the seeded book. */
export interface SeededDocument {
  id: string;
  title: string;
  body: string;
}

/** A character of the seeded book. */
export interface SeededCharacter {
  id: string;
  name: string;
  alias: string;
}

/** The book a test stores (book-1): its title and description, and its characters. */
export interface SeededBook {
  title: string;
  description?: string;
  characters?: SeededCharacter[];
}

/** Stores the book book-1 with `documents` (the first of them doc-1, say). */
export async function seedBook(driver: WebDriver, book: SeededBook, documents: SeededDocument[]): Promise<void> {
  const seeded = await driver.executeAsyncScript<string>(`const done = arguments[arguments.length - 1];
    const [book, documents] = [arguments[0], arguments[1]];
    (async () => {
      const hooks = window.__TAVRIN_TEST_HOOKS__;
      while (!hooks.content) await new Promise((resolve) => setTimeout(resolve, 100));
      const store = await hooks.content();
      const at = '2026-03-01T09:00:00.000Z';
      const { characters = [], description = '', title } = book;
      await store.saveBook({ id: 'book-1', title, description, createdAt: at, updatedAt: at, ...(characters.length > 0 ? { characters } : {}) });
      for (const { id, title, body } of documents) {
        await store.saveDocument({ id, bookId: 'book-1', title, body, imageAttachmentIds: [], createdAt: at, updatedAt: at });
      }
    })().then(() => done('ok'), (error) => done(String(error)));`, book, documents);
  expect(seeded).toBe('ok');
}

/** Stores the book "Harbour" (book-1, with `characters`) with the document "Arrival" (doc-1) holding `body`, and any `more`. */
export async function seedArrival(driver: WebDriver, body: string, more: SeededDocument[] = [], characters: SeededCharacter[] = []): Promise<void> {
  await seedBook(driver, { title: 'Harbour', characters }, [{ id: 'doc-1', title: 'Arrival', body }, ...more]);
}

/** Moves within the running page, as the app's own links do (the main window refuses navigations it did not start). */
export async function moveWithin(driver: WebDriver, path: string): Promise<void> {
  await driver.executeScript(`history.pushState(null, '', arguments[0]); dispatchEvent(new PopStateEvent('popstate'));`, path);
}

/** "Arrival" holding "The ship came in.", opened in the editor as the book screen's edit action opens it. */
export async function openDocument(driver: WebDriver): Promise<WebElement> {
  await seedArrival(driver, 'The ship came in.');
  // Within the running page, as the book screen's edit action moves there (a reload would start at the library).
  await moveWithin(driver, '/note/doc-1/edit');
  const editor = await driver.wait(async () => (await driver.findElements(By.css('.ProseMirror')))[0], 20_000);
  await waitFor('the document in the editor', async () => (await elementText(driver, editor)).includes('The ship came in.'));
  return editor;
}

/** The stored body of a document, read through the screens' own content store. */
export function storedBody(driver: WebDriver, id: string): Promise<string> {
  return driver.executeAsyncScript<string>(`const done = arguments[arguments.length - 1];
    window.__TAVRIN_TEST_HOOKS__.content().then((store) => store.getDocument(arguments[0])).then((d) => done(d ? d.body : ''), (e) => done(String(e)));`, id);
}

/** What the editor's header says of saving ("Saved on device" once the text is stored), without its icon. */
export function saveState(driver: WebDriver): Promise<string> {
  return driver.executeScript<string>(`return (document.querySelector('[data-testid="save-state"]')?.textContent ?? '').trim();`);
}

/** The text the editor shows. */
export const shownText = (driver: WebDriver) => driver.executeScript<string>("return document.querySelector('.ProseMirror')?.textContent ?? '';");

/** Types `typed` at the end of the open document through the X server and answers the text the editor then shows
 * (the X server's typing of Korean letters can slip a letter, so what counts is what the writer saw). */
export async function typeAtEnd(tavrin: Tavrin, typed: string): Promise<string> {
  const { driver, desktop, pid } = tavrin;
  const before = await shownText(driver);
  const main = await programWindow(desktop, pid);
  await xdotool(desktop, 'windowactivate', '--sync', main.id);
  await xdotool(desktop, 'key', '--clearmodifiers', 'ctrl+End');
  await xdotool(desktop, 'type', '--delay', '40', typed);
  let last = '';
  await waitFor('the typed sentence on screen, settled', async () => {
    const now = await shownText(driver);
    const settled = now === last && now.length >= before.length + [...typed].length - 2;
    last = now;
    return settled;
  }, 20_000, 300);
  return last;
}
