import { expect as baseExpect, test, type Page } from '@playwright/test';
import { APP_ORIGIN } from './origins';
import { pref, seedOnboardedDevice } from './pageSeed';

// A fresh profile creates its database on the first start, and each secret takes a slow key derivation.
const expect = baseExpect.configure({ timeout: 20_000 });
test.describe.configure({ timeout: 120_000 });

// The product bundle as the shell embeds it, served by vite preview.
const APP = APP_ORIGIN;
// The record of the PIN 135790 as the app writes it (PBKDF2-SHA-256, 310,000 iterations).
const PIN = '135790';
const PIN_RECORD = JSON.stringify({
  salt: 'd4de4c2ffe7233301936c02ebe5fdce5',
  verifier: 'b60b1b7459861c9cef9c0fdcc5bd469686260f01e62e1a432067021e31050b18',
  scheme: 'pbkdf2-sha256',
  iterations: 310000,
});

const onboardedDevice = (page: Page, extra: Record<string, string> = {}) => seedOnboardedDevice(page, { extra });

const keypad = (page: Page) => page.getByTestId('pin-keypad');
const status = (page: Page) => page.getByTestId('pin-status');

// Presses the digits of `pin` on the keypad, as the writer would.
async function enter(page: Page, pin: string): Promise<void> {
  for (const digit of pin) await keypad(page).getByRole('button', { name: digit, exact: true }).click();
}

test('setting a password locks the app at the next start; the right PIN returns to the path asked for', async ({ page }, testInfo) => {
  await onboardedDevice(page);
  await page.goto(`${APP}/security/setup-password?returnTo=%2Fmy`);
  await expect(page.getByRole('dialog', { name: 'Create an app lock password' })).toBeVisible();
  await expect(status(page)).toHaveText('6 digits');
  await enter(page, '246810');
  await expect(page.getByRole('dialog', { name: 'Enter your PIN again' })).toBeVisible();
  await page.screenshot({ path: testInfo.outputPath('setup-confirm.png') });
  await enter(page, '246810');
  await expect(page).toHaveURL(`${APP}/my`);
  await expect(page.getByTestId('app-sidebar')).toBeVisible();

  // A new start of the page starts locked: the library's gate asks for the PIN and remembers the path.
  await page.reload();
  await expect(page).toHaveURL(`${APP}/security/unlock?returnTo=%2Fmy`);
  const locked = page.getByRole('dialog', { name: 'Locked' });
  await expect(locked).toBeVisible();
  await expect(locked.getByText('Password', { exact: true })).toBeVisible();
  await page.screenshot({ path: testInfo.outputPath('unlock.png') });
  await enter(page, '246810');
  await expect(page).toHaveURL(`${APP}/my`);
  await expect(page.getByTestId('app-sidebar')).toBeVisible();
});

test('five wrong PINs start a wait that a reload keeps; after it the right PIN opens the app', async ({ page }, testInfo) => {
  await page.clock.install();
  await onboardedDevice(page, { [pref('security.app-password.v1')]: PIN_RECORD });
  await page.goto(`${APP}/search`);
  await expect(page).toHaveURL(`${APP}/security/unlock?returnTo=%2Fsearch`);
  for (let attempt = 1; attempt <= 4; attempt += 1) {
    await enter(page, '000000');
    await expect(status(page)).toHaveText('The password is incorrect.');
  }
  await enter(page, '000000');
  await expect(status(page)).toHaveText(/^Too many wrong attempts\. Try again in 0:(30|29)\.$/);
  await expect(keypad(page).getByRole('button', { name: '1', exact: true })).toBeDisabled();
  await page.screenshot({ path: testInfo.outputPath('wait.png') });

  await page.reload();
  await expect(page).toHaveURL(`${APP}/security/unlock?returnTo=%2Fsearch`);
  await expect(status(page)).toHaveText(/^Too many wrong attempts\. Try again in 0:[0-3]\d\.$/);
  await expect(keypad(page).getByRole('button', { name: '1', exact: true })).toBeDisabled();

  await page.clock.fastForward('00:31');
  await expect(status(page)).toHaveText('6 digits');
  await enter(page, PIN);
  await expect(page).toHaveURL(`${APP}/search`);
});

test('an unsafe returnTo is never followed', async ({ page }) => {
  await onboardedDevice(page, { [pref('security.app-password.v1')]: PIN_RECORD });
  await page.goto(`${APP}/security/unlock?returnTo=${encodeURIComponent('https://evil.example/')}`);
  await enter(page, PIN);
  await expect(page).toHaveURL(`${APP}/library`);
});
