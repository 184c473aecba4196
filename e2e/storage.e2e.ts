import { expect, test, type Page } from '@playwright/test';
import { HARNESS_ORIGIN } from './origins';
import { installFakeShell } from '../mobile/src/shell/fakeShell';
import type { TavrinHarness } from './harness/harness';

const HARNESS = `${HARNESS_ORIGIN}/`;

declare global {
  interface Window {
    tavrinHarness: TavrinHarness;
    __TAVRIN_FAKE_SHELL__: { secrets: Record<string, string> };
  }
}

async function openHarness(page: Page): Promise<Page> {
  await page.goto(HARNESS);
  await expect(page.locator('body[data-ready="true"]')).toBeAttached();
  return page;
}

test('two tabs share the signed-in credential over the tab session and sign out together', async ({ context }) => {
  const first = await openHarness(await context.newPage());
  expect(await first.evaluate(() => window.tavrinHarness.sessionStoreKind())).toBe('tab-session');
  await first.evaluate(() => window.tavrinHarness.credentials.set('identity.session', '{"token":"abc"}'));
  // Credentials live per tab, never in local storage.
  expect(await first.evaluate(() => localStorage.getItem('tavrin.credentials.identity.session'))).toBeNull();

  const second = await openHarness(await context.newPage());
  expect(await second.evaluate(() => sessionStorage.length)).toBe(0);
  expect(await second.evaluate(() => window.tavrinHarness.credentials.get('identity.session'))).toBe('{"token":"abc"}');
  expect(await second.evaluate(() => sessionStorage.getItem('tavrin.credentials.identity.session'))).toBe('{"token":"abc"}');

  await second.evaluate(() => window.tavrinHarness.credentials.remove('identity.session'));
  await expect.poll(() => first.evaluate(() => sessionStorage.getItem('tavrin.credentials.identity.session'))).toBeNull();
  expect(await first.evaluate(() => window.tavrinHarness.credentials.get('identity.session'))).toBeNull();
});

test('a named lock excludes the same operation in another tab and lets other names run', async ({ context }) => {
  const first = await openHarness(await context.newPage());
  const second = await openHarness(await context.newPage());
  expect(await first.evaluate(() => window.tavrinHarness.hasLockService())).toBe(true);

  await first.evaluate(() => window.tavrinHarness.hold('a', 'tavrin.db:transaction'));
  await expect.poll(() => first.evaluate(() => window.tavrinHarness.state('a').started)).toBe(true);

  await second.evaluate(() => {
    window.tavrinHarness.hold('b', 'tavrin.db:transaction');
    window.tavrinHarness.hold('other', 'tavrin.identity:refresh');
  });
  await expect.poll(() => second.evaluate(() => window.tavrinHarness.state('other').started)).toBe(true);
  await second.waitForTimeout(300);
  expect(await second.evaluate(() => window.tavrinHarness.state('b').started)).toBe(false);

  await first.evaluate(() => window.tavrinHarness.release('a'));
  await expect.poll(() => second.evaluate(() => window.tavrinHarness.state('b').started)).toBe(true);
  await second.evaluate(() => window.tavrinHarness.release('b'));
  await second.evaluate(() => window.tavrinHarness.release('other'));
});

test('inside the shell, credentials go to the secure store and a local leftover is moved there', async ({ page }) => {
  await page.addInitScript(installFakeShell, { secrets: {} });
  await openHarness(page);
  expect(await page.evaluate(() => window.tavrinHarness.sessionStoreKind())).toBe('secure');
  await page.evaluate(() => localStorage.setItem('tavrin.credentials.sync.google-drive.account', 'left-over'));
  expect(await page.evaluate(() => window.tavrinHarness.credentials.get('sync.google-drive.account'))).toBe('left-over');
  await page.evaluate(() => window.tavrinHarness.credentials.set('identity.session', 'fresh'));
  expect(await page.evaluate(() => ({ ...window.__TAVRIN_FAKE_SHELL__.secrets }))).toEqual({
    'tavrin.credentials.sync.google-drive.account': 'left-over',
    'tavrin.credentials.identity.session': 'fresh',
  });
  expect(await page.evaluate(() => Object.keys(localStorage).sort())).toEqual(['tavrin.credential-keys']);

  await page.evaluate(() => window.tavrinHarness.clearDeviceStorage());
  expect(await page.evaluate(() => ({ ...window.__TAVRIN_FAKE_SHELL__.secrets }))).toEqual({});
  expect(await page.evaluate(() => localStorage.length)).toBe(0);
});
