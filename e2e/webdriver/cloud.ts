// The emulated iCloud account of the real-program tests: fresh profiles that open it through
// TAVRIN_CLOUDKIT_DIR/TAVRIN_CLOUDKIT_USER, its database as the program left it, and the browser's sign-in
// finished through the stand-in's hook.

import { execFileSync } from 'node:child_process';
import { readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { By, type Tavrin, type WebDriver, type World, launch, waitFor, waitForText } from './tavrin';

export const APPLE_SUBJECT = 'writer-apple';

// Before the page's own code: the introduction and the coach marks already seen, and the content-store hook.
const FRESH_DEVICE = `
Object.defineProperty(window, '__TAVRIN_TEST_HOOKS__', { value: {}, configurable: true });
localStorage.setItem('tavrin.preferences.onboarding.walkthrough-seen.v1', 'true');
localStorage.setItem('tavrin.preferences.guidance.coachmarks.v1', JSON.stringify({
  completed: ['onboarding', 'recovery', 'home', 'bookForm', 'book', 'storyList', 'bookSettings', 'editor', 'paragraph',
    'reading', 'storySettings', 'trash', 'trashRestore', 'my'], suppressed: [] }));`;

export function cloudEnv(world: World): Record<string, string> {
  return { TAVRIN_CLOUDKIT_DIR: join(world.dir, 'icloud'), TAVRIN_CLOUDKIT_USER: 'writer@example.com' };
}

export async function launchFresh(world: World, profile?: string): Promise<Tavrin> {
  const script = join(world.dir, 'fresh-device.js');
  writeFileSync(script, FRESH_DEVICE);
  const tavrin = await launch(world, { profile, env: { TAVRIN_TEST_USER_SCRIPT: script, LANG: 'en_US.UTF-8', ...cloudEnv(world) } });
  await tavrin.started();
  return tavrin;
}

// The emulated account's database file (one per container and user).
export function cloudDatabase(world: World): string | undefined {
  const root = join(world.dir, 'icloud');
  for (const container of safeList(root)) {
    const file = safeList(join(root, container)).find((name) => name.endsWith('.sqlite'));
    if (file) return join(root, container, file);
  }
  return undefined;
}

function safeList(dir: string): string[] {
  try {
    return readdirSync(dir);
  } catch {
    return [];
  }
}

export function cloudQuery(world: World, sql: string): string {
  const file = cloudDatabase(world);
  if (file === undefined) return '';
  try {
    return execFileSync('sqlite3', ['-readonly', file, sql], { encoding: 'utf8' }).trim();
  } catch {
    return ''; // busy while the program writes: asked again
  }
}

// "Recover an existing library" → iCloud → the browser's sign-in, finished through the stand-in's hook.
export async function recoverWithICloud(world: World, tavrin: Tavrin): Promise<void> {
  const { driver, backend } = tavrin;
  await clickWhenShown(driver, By.xpath("//button[.//*[normalize-space(text())='Recover an existing library'] or normalize-space(text())='Recover an existing library']"));
  await clickWhenShown(driver, By.css('[data-testid="recovery-provider-icloud"]'));
  await waitFor('the sign-in page in the system browser', () => tavrin.openedUrls().length > 0, 30_000);
  await waitForText(driver, 'Finish signing in in your browser');
  await world.keepScreen(tavrin);
  // The writer finishes the sign-in page with their Apple account.
  await waitFor('the pending authorization', async () => {
    const answer = await backend.call('POST', '/test/v1/oauth/apple/complete', { subject: APPLE_SUBJECT });
    return answer.status === 200;
  }, 30_000);
}

export function libraryId(driver: WebDriver): Promise<string> {
  return driver.executeScript<string>(`return JSON.parse(localStorage.getItem('tavrin.preferences.identity.current') || '{}').id || ''`);
}

export async function clickWhenShown(driver: WebDriver, locator: By): Promise<void> {
  const element = await driver.wait(async () => {
    const found = (await driver.findElements(locator))[0];
    return found !== undefined && (await found.isEnabled()) ? found : null;
  }, 30_000);
  if (element === null) throw new Error('no such element');
  await element.click();
}

/** Changes the emulated account's database while no program has it open. */
export function cloudWrite(world: World, sql: string): void {
  const file = cloudDatabase(world);
  if (file === undefined) throw new Error('the emulated account has no database yet');
  execFileSync('sqlite3', [file, sql]);
}
