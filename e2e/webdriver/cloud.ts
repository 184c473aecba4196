// The emulated iCloud account of the real-program tests: fresh profiles that open it through
// TAVRIN_CLOUDKIT_DIR/TAVRIN_CLOUDKIT_USER, its database as the program left it, and the browser's sign-in
// finished through the stand-in's hook.

import { execFileSync } from 'node:child_process';
import { readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { By, type Desktop, type Tavrin, type WebDriver, type World, launch, seedArrival, waitFor, waitForText } from './tavrin';

export const APPLE_SUBJECT = 'writer-apple';

// Before the page's own code: the introduction and the coach marks already seen, and the content-store hook.
const FRESH_DEVICE = `
Object.defineProperty(window, '__TAVRIN_TEST_HOOKS__', { value: {}, configurable: true });
localStorage.setItem('tavrin.preferences.onboarding.walkthrough-seen.v1', 'true');
localStorage.setItem('tavrin.preferences.guidance.coachmarks.v1', JSON.stringify({
  completed: ['onboarding', 'recovery', 'home', 'bookForm', 'book', 'storyList', 'bookSettings', 'editor', 'paragraph',
    'reading', 'storySettings', 'resourceReferencePanel', 'resourceReferenceRegister', 'trash', 'trashRestore', 'my'], suppressed: [] }));`;

export function cloudEnv(world: World): Record<string, string> {
  return { TAVRIN_CLOUDKIT_DIR: join(world.dir, 'icloud'), TAVRIN_CLOUDKIT_USER: 'writer@example.com' };
}

export async function launchFresh(world: World, profile?: string, desktop?: Desktop): Promise<Tavrin> {
  const script = join(world.dir, 'fresh-device.js');
  writeFileSync(script, FRESH_DEVICE);
  const tavrin = await launch(world, { profile, desktop, env: { TAVRIN_TEST_USER_SCRIPT: script, LANG: 'en_US.UTF-8', ...cloudEnv(world) } });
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

export const byText = (text: string) =>
  By.xpath(`//button[.//*[normalize-space(text())='${text}'] or normalize-space(text())='${text}']`);

/** A fresh profile that starts an empty library of its own. */
export async function newLibrary(world: World, desktop?: Desktop): Promise<Tavrin> {
  const tavrin = await launchFresh(world, undefined, desktop);
  await clickWhenShown(tavrin.driver, byText('Start a new library'));
  await waitForText(tavrin.driver, 'Your library is ready');
  await clickWhenShown(tavrin.driver, byText('Go to my library'));
  await waitFor('the library', async () => !(await tavrin.driver.getCurrentUrl()).includes('/onboarding'), 60_000);
  return tavrin;
}

/** A fresh profile that starts a library of its own and holds the book "Harbour". */
export async function localLibrary(world: World, desktop?: Desktop): Promise<Tavrin> {
  const tavrin = await newLibrary(world, desktop);
  await seedArrival(tavrin.driver, 'The ship came in.');
  await waitForText(tavrin.driver, 'Harbour');
  return tavrin;
}

/** A provider option of the personal page's sync row, and the stand-in's hook that finishes its sign-in. */
export interface CloudOption {
  readonly kind: string;
  readonly description: string;
  readonly completeHook: string;
  readonly subject: string;
}

export const ICLOUD: CloudOption = {
  kind: 'icloud', description: 'Sync your library through your own iCloud account.', completeHook: '/test/v1/oauth/apple/complete', subject: APPLE_SUBJECT,
};

/** The personal page with its sync row open. */
export async function openCloudSync(tavrin: Tavrin, option: CloudOption): Promise<void> {
  const { driver } = tavrin;
  await clickWhenShown(driver, By.xpath("//*[@data-testid='app-sidebar']//*[normalize-space(text())='My']"));
  await waitForText(driver, 'Support ID');
  await clickWhenShown(driver, byText('Cloud sync'));
  await waitForText(driver, option.description);
}

/** The personal page's sync row, then `option`; a browser sign-in on the way is finished through the
 * stand-in's hook, until `done` holds. */
export async function connectCloud(world: World, tavrin: Tavrin, option: CloudOption, done: () => Promise<boolean>, what: string): Promise<void> {
  await openCloudSync(tavrin, option);
  await world.keepScreen(tavrin);
  await clickWhenShown(tavrin.driver, By.css(`[data-testid="cloud-provider-${option.kind}"]`));
  await finishSignIns(tavrin, option, done, what);
}

/** Finishes every browser sign-in the program opens through the stand-in's hook, until `done` holds. */
export async function finishSignIns(tavrin: Tavrin, option: CloudOption, done: () => Promise<boolean>, what: string): Promise<void> {
  let signIns = 0;
  await waitFor(what, async () => {
    if (await done()) return true;
    if (tavrin.openedUrls().length > signIns) {
      const answer = await tavrin.backend.call('POST', option.completeHook, { subject: option.subject });
      if (answer.status === 200) signIns += 1;
    }
    return false;
  }, 90_000);
}

/** Says yes to the merge question shown, then waits for the page's "Synced." and the connection line. */
export async function agreeToMerge(world: World, tavrin: Tavrin): Promise<void> {
  // The dialog fades in; its button is pressed once it takes presses.
  await waitFor('the merge button', async () => {
    const [merge] = await tavrin.driver.findElements(byText('Merge and connect'));
    return merge !== undefined && merge.click().then(() => true, () => false);
  }, 30_000);
  await waitFor('"Synced." on the page', async () => (await pageMessage(tavrin)) === 'Synced.', 120_000);
  await waitForText(tavrin.driver, 'Connected with');
  await world.keepScreen(tavrin);
}

export const shown = (tavrin: Tavrin, css: string) => async () => (await tavrin.driver.findElements(By.css(css))).length > 0;

/** What the personal page says of its last action ("Synced.", an error), or ''. */
export async function pageMessage(tavrin: Tavrin): Promise<string> {
  const found = await tavrin.driver.findElements(By.css('[data-testid="my-message"]'));
  return found.length > 0 ? found[0].getText() : '';
}
