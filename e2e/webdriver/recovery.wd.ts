// Library recovery in the real program: two profiles of one writer on one world (one backend stand-in, one
// emulated iCloud account both programs open through TAVRIN_CLOUDKIT_DIR/TAVRIN_CLOUDKIT_USER).
//
// A binds its library to the iCloud account. The personal page has no connect button yet (it arrives with the
// cloud sign-in work) and the page exposes no hook for the sync connection, so A binds the way the UI offers:
// a fresh profile chooses "Recover an existing library" with iCloud while the account is still empty, which
// creates a library and its recovery record in that account. A's book is then written through the screens'
// content store and reaches the account through the sync. B, fresh, chooses "recover", signs in through the
// stand-in's hook, and shows A's book. A third library binding the same account is refused (409) by the stand-in.

import { execFileSync } from 'node:child_process';
import { readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import {
  By, type Tavrin, type WebDriver, type World, expect, launch, seedArrival, storedBody, test, waitFor, waitForText,
} from './tavrin';

const APPLE_SUBJECT = 'writer-apple';

// Before the page's own code: the introduction and the coach marks already seen, and the content-store hook.
const FRESH_DEVICE = `
Object.defineProperty(window, '__TAVRIN_TEST_HOOKS__', { value: {}, configurable: true });
localStorage.setItem('tavrin.preferences.onboarding.walkthrough-seen.v1', 'true');
localStorage.setItem('tavrin.preferences.guidance.coachmarks.v1', JSON.stringify({
  completed: ['onboarding', 'recovery', 'home', 'bookForm', 'book', 'storyList', 'bookSettings', 'editor', 'paragraph',
    'reading', 'storySettings', 'trash', 'trashRestore', 'my'], suppressed: [] }));`;

function cloudEnv(world: World): Record<string, string> {
  return { TAVRIN_CLOUDKIT_DIR: join(world.dir, 'icloud'), TAVRIN_CLOUDKIT_USER: 'writer@example.com' };
}

async function launchFresh(world: World, profile?: string): Promise<Tavrin> {
  const script = join(world.dir, 'fresh-device.js');
  writeFileSync(script, FRESH_DEVICE);
  const tavrin = await launch(world, { profile, env: { TAVRIN_TEST_USER_SCRIPT: script, LANG: 'en_US.UTF-8', ...cloudEnv(world) } });
  await tavrin.started();
  return tavrin;
}

// The emulated account's database file (one per container and user).
function cloudDatabase(world: World): string | undefined {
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

function cloudQuery(world: World, sql: string): string {
  const file = cloudDatabase(world);
  if (file === undefined) return '';
  try {
    return execFileSync('sqlite3', ['-readonly', file, sql], { encoding: 'utf8' }).trim();
  } catch {
    return ''; // busy while the program writes: asked again
  }
}

// "Recover an existing library" → iCloud → the browser's sign-in, finished through the stand-in's hook.
async function recoverWithICloud(world: World, tavrin: Tavrin): Promise<void> {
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

function libraryId(driver: WebDriver): Promise<string> {
  return driver.executeScript<string>(`return JSON.parse(localStorage.getItem('tavrin.preferences.identity.current') || '{}').id || ''`);
}

async function clickWhenShown(driver: WebDriver, locator: By): Promise<void> {
  const element = await driver.wait(async () => {
    const found = (await driver.findElements(locator))[0];
    return found !== undefined && (await found.isEnabled()) ? found : null;
  }, 30_000);
  if (element === null) throw new Error('no such element');
  await element.click();
}

test('a library bound to iCloud on one profile is recovered on a fresh one, and a third library is refused the account', async ({ world }) => {
  test.setTimeout(420_000);

  // A: a fresh profile on the empty account creates its library there, then writes a book.
  const a = await launchFresh(world);
  await recoverWithICloud(world, a);
  await waitFor('A in its library', async () => !(await a.driver.getCurrentUrl()).includes('/onboarding'), 60_000);
  await waitFor('the recovery record in the account', () => Number(cloudQuery(world, 'SELECT count(*) FROM records')) > 0, 30_000);
  await seedArrival(a.driver, 'The ship came in.');
  await waitForText(a.driver, 'Harbour');
  await world.keepScreen(a);
  await waitFor('A\'s book in the account',
    () => Number(cloudQuery(world, "SELECT count(*) FROM fields WHERE CAST(value AS TEXT) LIKE '%Harbour%'")) > 0, 90_000);
  const libraryA = await libraryId(a.driver);
  expect(libraryA).not.toBe('');
  const accountId = cloudQuery(world, "SELECT value FROM meta WHERE key = 'user_record_name'");
  expect(accountId).toMatch(/^_[0-9a-f]{32}$/);
  await a.quit();

  // B: fresh, recovers A's library and shows A's book.
  const b = await launchFresh(world);
  await recoverWithICloud(world, b);
  await waitFor('B in its library', async () => !(await b.driver.getCurrentUrl()).includes('/onboarding'), 90_000);
  await waitForText(b.driver, 'Harbour');
  await world.keepScreen(b);
  // A's library itself, not a new one holding a copy, with the book's document.
  expect(await libraryId(b.driver)).toBe(libraryA);
  await waitFor('A\'s document on B', async () => (await storedBody(b.driver, 'doc-1')) === 'The ship came in.', 30_000);
  await b.quit();

  // A third library binding the same account is refused: the account belongs to A's library.
  const backend = await world.backend();
  const boot = await backend.call('POST', '/api/v1/identity/bootstrap', { deviceId: 'third-device' }, { 'idempotency-key': 'third-device-bootstrap' });
  expect(boot.status).toBe(200);
  const token = (boot.body as { data: { session: { accessToken: string } } }).data.session.accessToken;
  const bind = await backend.call('POST', '/api/v1/recovery/bind',
    { provider: 'icloud', providerAccountId: accountId, recoverySecret: 'x'.repeat(43) }, { authorization: `Device ${token}` });
  expect(bind.status).toBe(409);
  expect(bind.body).toMatchObject({ error: { code: 'CLOUD_ACCOUNT_BOUND' } });
});
