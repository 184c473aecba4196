// What the publishing tests share: a fresh device that has seen the introduction and the guides, a new
// library holding the book "Harbour" with the given documents, and pressing a button by its text or label.

import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { By, type Tavrin, type WebDriver, type World, expect, launch } from './tavrin';

// Before the page's own code: the introduction and the guides already seen, and the content-store hook.
const FRESH_DEVICE = `
Object.defineProperty(window, '__TAVRIN_TEST_HOOKS__', { value: {}, configurable: true });
localStorage.setItem('tavrin.preferences.onboarding.walkthrough-seen.v1', 'true');
localStorage.setItem('tavrin.preferences.guidance.coachmarks.v1', JSON.stringify({
  completed: ['onboarding', 'home', 'bookForm', 'book', 'storyList', 'bookSettings', 'editor', 'paragraph',
    'reading', 'storySettings', 'resourceReferenceRegister', 'resourceReferencePanel', 'publishing', 'published', 'trash', 'trashRestore', 'my'], suppressed: [] }));`;

/** A fresh profile in English, started, with the content-store hook and every guide already seen; `env` adds to its environment. */
export async function launchFresh(world: World, env: Record<string, string> = {}): Promise<Tavrin> {
  const script = join(world.dir, 'fresh-device.js');
  writeFileSync(script, FRESH_DEVICE);
  const tavrin = await launch(world, { env: { TAVRIN_TEST_USER_SCRIPT: script, LANG: 'en_US.UTF-8', ...env } });
  await tavrin.started();
  return tavrin;
}

/** Presses the last shown, enabled button named `name` (its text or label), waiting up to 30 s for it. */
export async function pressButton(driver: WebDriver, name: string): Promise<void> {
  const locator = By.xpath(`//button[normalize-space(.)='${name}' or @aria-label='${name}']`);
  const element = await driver.wait(async () => {
    const found = (await driver.findElements(locator)).at(-1);
    return found !== undefined && (await found.isDisplayed()) && (await found.isEnabled()) ? found : null;
  }, 30_000);
  await element!.click();
}

/** A document of the book "Harbour". */
export interface HarbourDocument {
  readonly id: string;
  readonly title: string;
  readonly body: string;
}

/** Starts a new library (its identity on the stand-in) and stores the book `bookId`, "Harbour", with `documents`. */
export async function newLibraryWith(driver: WebDriver, bookId: string, documents: readonly HarbourDocument[], at = '2026-03-01T09:00:00.000Z'): Promise<void> {
  await pressButton(driver, 'Start a new library');
  await pressButton(driver, 'Go to my library');
  const seeded = await driver.executeAsyncScript<string>(`const done = arguments[arguments.length - 1];
    const [bookId, documents, at] = [arguments[0], arguments[1], arguments[2]];
    (async () => {
      const hooks = window.__TAVRIN_TEST_HOOKS__;
      while (!hooks.content) await new Promise((resolve) => setTimeout(resolve, 100));
      const store = await hooks.content();
      await store.saveBook({ id: bookId, title: 'Harbour', description: '', createdAt: at, updatedAt: at });
      for (const { id, title, body } of documents) {
        await store.saveDocument({ id, bookId, title, body, imageAttachmentIds: [], createdAt: at, updatedAt: at });
      }
    })().then(() => done('ok'), (error) => done(String(error)));`, bookId, documents, at);
  expect(seeded).toBe('ok');
}
