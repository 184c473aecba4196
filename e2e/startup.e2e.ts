import { expect as baseExpect, test, type Page } from '@playwright/test';
import { APP_ORIGIN } from './origins';
import { IDENTITY, pref, seedOnboardedDevice, seedOnce } from './pageSeed';
import { installFakeShell } from '../mobile/src/shell/fakeShell';

// A fresh profile creates its database on the first start, which takes a few seconds in headless Chromium.
const expect = baseExpect.configure({ timeout: 20_000 });

// The product bundle as the shell embeds it, served by vite preview.
const APP = APP_ORIGIN;

function session(documentId: string, overrides: Record<string, unknown> = {}) {
  return {
    version: 1, documentId, bookId: 'book-1', mobileScroll: 0, editorScroll: 0, previewScroll: 0, resourceScroll: 0,
    preview: false, resourcesOpen: false, ratio: 0.5, ...overrides,
  };
}

// The test hook object lets a test delay start-up steps and reach the opened database; the product never defines it.
async function installHooks(page: Page, hooks: Record<string, unknown> = {}): Promise<void> {
  await page.addInitScript((value) => {
    Object.defineProperty(window, '__TAVRIN_TEST_HOOKS__', { value, configurable: true });
  }, hooks);
}

const onboardedDevice = (page: Page, extra: Record<string, string> = {}) => seedOnboardedDevice(page, { extra });

test('a device without identity goes to onboarding and keeps the path it asked for', async ({ page }) => {
  await page.goto(`${APP}/search`);
  await expect(page).toHaveURL(`${APP}/onboarding`);
  expect(await page.evaluate((key) => localStorage.getItem(key), pref('library.onboarding-return-to'))).toBe('/search');
  // A fresh profile starts with the introduction.
  await expect(page.getByTestId('onboarding-walkthrough')).toBeVisible();
});

test('"/" resumes the stored writing session in its document\'s editor until the writer leaves the editor', async ({ page }) => {
  await installHooks(page);
  await onboardedDevice(page, { [pref(`writing-session.${IDENTITY.id}`)]: JSON.stringify(session('doc-1')) });
  await page.goto(`${APP}/write`);
  await expect(page.getByTestId('app-sidebar')).toBeVisible();
  await page.evaluate(async () => {
    const hooks = (window as unknown as { __TAVRIN_TEST_HOOKS__: { database: { runAsync(sql: string, args: unknown[]): Promise<unknown> } } }).__TAVRIN_TEST_HOOKS__;
    const time = '2026-01-01T00:00:00.000Z';
    await hooks.database.runAsync(
      "INSERT INTO books (id, title, description, created_at, updated_at) VALUES ('book-1', 'Book', '', ?, ?)",
      [time, time],
    );
    await hooks.database.runAsync(
      "INSERT INTO documents (id, book_id, title, body, created_at, updated_at) VALUES (?, 'book-1', 'Draft', '', ?, ?)",
      ['doc-1', time, time],
    );
  });
  await page.goto(`${APP}/`);
  await expect(page).toHaveURL(`${APP}/note/doc-1/edit`);
  // The editor is a writing path: the record stays.
  const record = pref(`writing-session.${IDENTITY.id}`);
  expect(await page.evaluate((key) => localStorage.getItem(key), record)).not.toBeNull();
  // Leaving the editor for the library forgets it, so the next start opens the library.
  await page.getByTestId('app-sidebar').getByRole('button', { name: 'Library' }).click();
  await expect(page).toHaveURL(`${APP}/library`);
  await expect.poll(() => page.evaluate((key) => localStorage.getItem(key), record)).toBeNull();
  await page.goto(`${APP}/`);
  await expect(page).toHaveURL(`${APP}/library`);
});

test('a malformed writing session opens the library and stays stored', async ({ page }) => {
  const key = pref(`writing-session.${IDENTITY.id}`);
  const malformed = JSON.stringify(session('doc-1', { ratio: 0.81 }));
  // Onboarding unfinished: the library's gate then turns the device away before the navigation shell, which would
  // forget the record on any page outside the editor, is shown.
  await seedOnce(page, { [pref('identity.current')]: JSON.stringify(IDENTITY), [key]: malformed });
  const seen: string[] = [];
  page.on('framenavigated', (frame) => { if (frame === page.mainFrame()) seen.push(new URL(frame.url()).pathname); });
  await page.goto(`${APP}/`);
  await expect(page).toHaveURL(`${APP}/onboarding`);
  expect(seen).toContain('/library');
  expect(seen).not.toContain('/note/doc-1/edit');
  expect(await page.evaluate((k) => localStorage.getItem(k), key)).toBe(malformed);
  expect(await page.evaluate((k) => localStorage.getItem(k), pref('library.onboarding-return-to'))).toBe('/library');
});

test('a database step past 8 s fails start-up; Retry then succeeds', async ({ page }) => {
  await installHooks(page, { stepDelays: { 'local database': [8500] } });
  await onboardedDevice(page);
  await page.goto(`${APP}/library`);
  await expect(page.getByRole('progressbar', { name: 'Starting Tavrin' })).toBeVisible();
  const notice = page.locator('.startup-failure');
  await expect(notice).toBeVisible({ timeout: 15_000 });
  await expect(notice).toHaveAttribute('data-error', 'local database initialization timed out');
  await expect(page.getByText("Tavrin couldn't start")).toBeVisible();
  await page.getByRole('button', { name: 'Try again' }).click();
  await expect(page.getByTestId('app-sidebar')).toBeVisible();
});

test('the sidebar gives way to the floating tab bar below 1024 px', async ({ page }, testInfo) => {
  await onboardedDevice(page);
  await page.setViewportSize({ width: 1024, height: 800 });
  await page.goto(`${APP}/library`);
  await expect(page.getByTestId('app-sidebar')).toBeVisible();
  await expect(page.getByTestId('floating-tab-bar')).toHaveCount(0);
  await page.screenshot({ path: testInfo.outputPath('sidebar-1024.png') });
  await page.setViewportSize({ width: 1023, height: 800 });
  await expect(page.getByTestId('app-sidebar')).toHaveCount(0);
  await expect(page.getByTestId('floating-tab-bar')).toBeVisible();
  // The tab bar navigates to another destination.
  await page.getByTestId('floating-tab-bar').getByRole('button', { name: 'My' }).click();
  await expect(page).toHaveURL(`${APP}/my`);
  await page.screenshot({ path: testInfo.outputPath('tab-bar-1023.png') });
});

test('a minimum version above ours blocks the application with an undismissable dialog', async ({ page }) => {
  await page.addInitScript(installFakeShell, { answers: { open_preview_link: { result: null } } });
  await onboardedDevice(page);
  let policyRequests = 0;
  await page.route('**/app-version.json', (route) => {
    policyRequests += 1;
    return route.fulfill({
      contentType: 'application/json',
      body: JSON.stringify({ macos: { minimumVersion: '1.2.0', storeUrl: 'https://apps.apple.com/app/tavrin/id1' } }),
    });
  });
  await page.goto(`${APP}/library`);
  const dialog = page.getByRole('dialog', { name: 'Update required' });
  await expect(dialog).toBeVisible();
  await expect(dialog).toContainText('This version is no longer supported. Update to continue.');
  await expect(dialog).toContainText('Current 1.1.1 · Update 1.2.0');
  await expect(dialog.getByRole('button', { name: 'Later' })).toHaveCount(0);
  await page.keyboard.press('Escape');
  await expect(dialog).toBeVisible();
  // The screens behind it take no input.
  await expect(page.locator('.update-gate-content')).toHaveAttribute('inert', '');
  await dialog.getByRole('button', { name: 'Update now' }).click();
  // Inside the shell the store opens in the default browser; the application's window stays where it is.
  const calls = await page.evaluate(() => (window as unknown as { __TAVRIN_FAKE_SHELL__: { calls: { name: string; args: unknown }[] } })
    .__TAVRIN_FAKE_SHELL__.calls.filter((call) => call.name === 'open_preview_link'));
  expect(calls).toEqual([{ name: 'open_preview_link', args: { url: 'https://apps.apple.com/app/tavrin/id1' } }]);
  await expect(page).toHaveURL(`${APP}/library`);
  expect(policyRequests).toBe(1);
});

test.describe('the page language', () => {
  test.use({ locale: 'ja-JP' });

  test('follows the device language, and the writer\'s stored choice over it', async ({ page }) => {
    await page.goto(`${APP}/search`);
    await expect(page).toHaveURL(`${APP}/onboarding`);
    await expect(page.locator('html')).toHaveAttribute('lang', 'ja');
    await page.evaluate((key) => localStorage.setItem(key, 'zh-Hant'), pref('app-language'));
    await page.reload();
    await expect(page.locator('html')).toHaveAttribute('lang', 'zh-Hant');
  });
});
