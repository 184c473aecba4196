// A library as a writer who has finished onboarding has it: the program started with an onboarded device, and
// books and documents stored through the screens' own content store.

import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

import type { WebDriver } from 'selenium-webdriver';
import { expect } from '@playwright/test';

import { type Tavrin, type World, launch } from './program';

// Before the page's own code: an onboarded device and the test hook that hands over the screens' content store.
const ONBOARDED_DEVICE = `
Object.defineProperty(window, '__TAVRIN_TEST_HOOKS__', { value: {}, configurable: true });
if (!localStorage.getItem('tavrin.preferences.library.onboarding-complete')) {
  localStorage.setItem('tavrin.preferences.identity.current', JSON.stringify({ id: 'library-1', status: 'active', displayUid: '12345678' }));
  localStorage.setItem('tavrin.preferences.library.onboarding-complete', 'true');
  localStorage.setItem('tavrin.preferences.guidance.coachmarks.v1', JSON.stringify({ completed: ['home', 'bookForm', 'book', 'storyList', 'bookSettings'], suppressed: [] }));
}`;

/** The test build on a fresh profile of an onboarded device, started and settled. */
export async function launchOnboarded(world: World, env: Record<string, string> = {}): Promise<Tavrin> {
  const script = join(world.dir, 'prepare.js');
  writeFileSync(script, ONBOARDED_DEVICE);
  const tavrin = await launch(world, { env: { TAVRIN_TEST_USER_SCRIPT: script, LANG: 'en_US.UTF-8', ...env } });
  await tavrin.started();
  return tavrin;
}

/** Stores the book "Harbour" (book-1) with the document "Arrival" (doc-1) holding `body`. */
export async function seedArrival(driver: WebDriver, body: string): Promise<void> {
  const seeded = await driver.executeAsyncScript<string>(`const done = arguments[arguments.length - 1];
    const body = arguments[0];
    (async () => {
      const hooks = window.__TAVRIN_TEST_HOOKS__;
      while (!hooks.content) await new Promise((resolve) => setTimeout(resolve, 100));
      const store = await hooks.content();
      const at = '2026-03-01T09:00:00.000Z';
      await store.saveBook({ id: 'book-1', title: 'Harbour', description: '', createdAt: at, updatedAt: at });
      await store.saveDocument({ id: 'doc-1', bookId: 'book-1', title: 'Arrival', body, imageAttachmentIds: [], createdAt: at, updatedAt: at });
    })().then(() => done('ok'), (error) => done(String(error)));`, body);
  expect(seeded).toBe('ok');
}

/** Moves within the running page, as the app's own links do (the main window refuses navigations it did not start). */
export async function moveWithin(driver: WebDriver, path: string): Promise<void> {
  await driver.executeScript(`history.pushState(null, '', arguments[0]); dispatchEvent(new PopStateEvent('popstate'));`, path);
}
