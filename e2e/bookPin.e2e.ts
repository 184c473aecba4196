import { expect as baseExpect, test, type Page } from '@playwright/test';
import { APP_ORIGIN } from './origins';

// Each PIN takes a slow key derivation.
const expect = baseExpect.configure({ timeout: 20_000 });
test.describe.configure({ timeout: 120_000 });

const APP = APP_ORIGIN;
const IDENTITY = { id: 'library-1', status: 'active', displayUid: '12345678' };
const pref = (key: string) => `tavrin.preferences.${key}`;

// Stores an onboarded device before the page's own scripts run, on the first load only.
async function onboardedDevice(page: Page): Promise<void> {
  // The personal page's guide was seen, so it does not stand over the app lock row.
  const entries = {
    [pref('identity.current')]: JSON.stringify(IDENTITY), [pref('library.onboarding-complete')]: 'true',
    [pref('guidance.coachmarks.v1')]: JSON.stringify({ completed: ['my'], suppressed: [] }),
  };
  await page.addInitScript(({ entries }) => {
    if (sessionStorage.getItem('seeded')) return;
    sessionStorage.setItem('seeded', '1');
    for (const [key, value] of entries) localStorage.setItem(key, value);
  }, { entries: Object.entries(entries) });
}

// A shell whose Touch ID is ready and always recognises the finger, put in after start-up (whose own commands
// a plain browser cannot answer); every other command answers nothing. It keeps its prompts in window.touchIdPrompts.
async function touchIdShell(page: Page): Promise<void> {
  await page.evaluate(() => {
    const prompts: unknown[] = [];
    Object.assign(window, { touchIdPrompts: prompts });
    Object.defineProperty(window, '__TAVRIN_INTERNALS__', {
      value: {
        invoke: async (name: string, args: unknown) => {
          if (name === 'biometric_availability') return { available: true, kinds: ['fingerprint'], reason: null };
          if (name === 'authenticate_biometric') {
            prompts.push(args);
            return { success: true, reason: null };
          }
          return null;
        },
        registerChannel: () => 0,
        unregisterChannel: () => undefined,
        deliver: () => false,
      },
    });
  });
}

const keypad = (page: Page) => page.getByTestId('pin-keypad');
const status = (page: Page) => page.getByTestId('pin-status');
const stored = (page: Page, key: string) => page.evaluate((name) => localStorage.getItem(name), pref(key));

async function enter(page: Page, pin: string): Promise<void> {
  for (const digit of pin) await keypad(page).getByRole('button', { name: digit, exact: true }).click();
}

// Moves inside the running page (a reload would start it locked again).
async function goInside(page: Page, path: string): Promise<void> {
  await page.evaluate((to) => {
    history.pushState({}, '', to);
    dispatchEvent(new PopStateEvent('popstate'));
  }, path);
}

test('a book PIN is set, refuses a wrong PIN, opens the book with the right one, and is removed', async ({ page }, testInfo) => {
  await onboardedDevice(page);
  await page.goto(`${APP}/book/b1/settings/privacy`);
  const create = page.getByRole('dialog', { name: 'Create a secret bookshelf PIN' });
  await expect(create).toBeVisible();
  await create.getByRole('tab', { name: '4 digits' }).click();
  await expect(status(page)).toHaveText('4 digits');
  await enter(page, '2468');
  await expect(page.getByRole('dialog', { name: 'Enter your PIN again' })).toBeVisible();
  await enter(page, '2469');
  await expect(status(page)).toHaveText('The passwords do not match.');
  await page.screenshot({ path: testInfo.outputPath('book-pin-mismatch.png') });
  await enter(page, '2468');
  // Setting a PIN locks the book, so the book's gate asks for it on the way back.
  await expect(page).toHaveURL(`${APP}/book/b1/unlock?returnTo=${encodeURIComponent('/book/b1')}`);
  expect(JSON.parse((await stored(page, 'security.protected-books.v1'))!)).toEqual(['b1']);
  expect(JSON.parse((await stored(page, 'security.book-password.v1.b1'))!).pinLength).toBe(4);

  // A new start of the page has every book locked.
  await page.goto(`${APP}/book/b1/unlock?returnTo=${encodeURIComponent('/book/b1')}`);
  const unlock = page.getByRole('dialog', { name: 'Unlock secret bookshelf' });
  await expect(unlock).toBeVisible();
  await expect(unlock.getByText('Open this bookshelf with its password.')).toBeVisible();
  await enter(page, '1357');
  await expect(status(page)).toHaveText('The password is incorrect.');
  await page.screenshot({ path: testInfo.outputPath('book-pin-wrong.png') });
  await enter(page, '2468');
  await expect(page).toHaveURL(`${APP}/book/b1`);

  await page.goto(`${APP}/book/b1/settings/privacy`);
  await expect(page.getByRole('dialog', { name: 'Unlock secret bookshelf' })).toBeVisible();
  await enter(page, '2468');
  const manage = page.getByRole('dialog', { name: 'Secret bookshelf settings' });
  await expect(manage).toBeVisible();
  await expect(keypad(page).getByRole('button', { name: '1', exact: true })).toBeDisabled();
  await page.screenshot({ path: testInfo.outputPath('book-pin-manage.png') });
  await manage.getByRole('button', { name: 'Disable secret bookshelf' }).click();
  await expect(page).toHaveURL(`${APP}/book/b1`);
  expect(await stored(page, 'security.protected-books.v1')).toBe('[]');
  expect(await stored(page, 'security.book-password.v1.b1')).toBeNull();
});

test('app lock settings: the password set, the delay changed, Touch ID off (a book then no longer opens with it), the lock removed', async ({ page }, testInfo) => {
  await onboardedDevice(page);
  await page.goto(`${APP}/my`);
  await expect(page.getByRole('button', { name: 'App lock' })).toBeVisible();
  await touchIdShell(page);
  await page.getByRole('button', { name: 'App lock' }).click();
  await expect(page.getByRole('dialog', { name: 'Create an app lock password' })).toBeVisible();
  await enter(page, '135790');
  await expect(page.getByRole('dialog', { name: 'Enter your PIN again' })).toBeVisible();
  await enter(page, '135790');

  const offer = page.getByRole('dialog', { name: 'You can also open with biometrics' });
  await expect(offer).toBeVisible();
  const offerSwitch = offer.getByRole('switch', { name: 'Open with biometrics' });
  await offerSwitch.click();
  await expect(offerSwitch).toHaveAttribute('aria-checked', 'true');
  expect(await stored(page, 'security.biometric-enabled.v1')).toBe('true');
  await offer.getByRole('button', { name: 'Done' }).click();

  const sheet = page.getByRole('dialog', { name: 'App lock' });
  await expect(sheet.getByText('Once when opening the app · Biometrics enabled')).toBeVisible();
  await sheet.getByRole('tab', { name: 'Periodically' }).click();
  await sheet.getByRole('tab', { name: '7 min' }).click();
  await expect(sheet.getByText('Periodically · Biometrics enabled')).toBeVisible();
  await page.screenshot({ path: testInfo.outputPath('app-lock-sheet.png') });
  await page.keyboard.press('Escape');
  await expect(sheet).toBeHidden();
  expect(await stored(page, 'security.app-lock-timing.v1')).toBe('on-background');
  expect(await stored(page, 'security.app-lock-delay-minutes.v1')).toBe('7');

  // A book with a PIN opens with Touch ID while it is on.
  await goInside(page, '/book/b1/settings/privacy');
  await expect(page.getByRole('dialog', { name: 'Create a secret bookshelf PIN' })).toBeVisible();
  await enter(page, '246810');
  await expect(page.getByRole('dialog', { name: 'Enter your PIN again' })).toBeVisible();
  await enter(page, '246810');
  // Reached by its address, the screen has no earlier entry of its own: it closes to the book, whose
  // gate asks for the PIN just set.
  await expect(page).toHaveURL(`${APP}/book/b1/unlock?returnTo=${encodeURIComponent('/book/b1')}`);
  await goInside(page, '/book/b1/unlock');
  await keypad(page).getByRole('button', { name: 'Unlock with biometrics' }).click();
  await expect(page).toHaveURL(`${APP}/book/b1`);
  expect(await page.evaluate(() => (window as unknown as { touchIdPrompts: unknown[] }).touchIdPrompts.length)).toBe(2);

  // Touch ID switched off in the settings: the book asks for its PIN again.
  await goInside(page, '/my');
  await page.getByRole('button', { name: 'App lock' }).click();
  await expect(sheet.getByText('Periodically · Biometrics enabled')).toBeVisible();
  const sheetSwitch = sheet.getByRole('switch', { name: 'Open with biometrics' });
  await sheetSwitch.click();
  await expect(sheet.getByText('Periodically · Password enabled')).toBeVisible();
  expect(await stored(page, 'security.biometric-enabled.v1')).toBeNull();
  await page.keyboard.press('Escape');
  await expect(sheet).toBeHidden();

  await goInside(page, '/book/b1/unlock');
  await keypad(page).getByRole('button', { name: 'Unlock with biometrics' }).click();
  await expect(status(page)).toHaveText('Biometrics could not start. Please try again.');
  await expect(page).toHaveURL(`${APP}/book/b1/unlock`);
  expect(await page.evaluate(() => (window as unknown as { touchIdPrompts: unknown[] }).touchIdPrompts.length)).toBe(2);
  await page.screenshot({ path: testInfo.outputPath('book-touch-id-off.png') });

  // The lock removed: the panel closes and no password is stored.
  await goInside(page, '/my');
  await page.getByRole('button', { name: 'App lock' }).click();
  await sheet.getByRole('button', { name: 'Disable app lock' }).click();
  await expect(page.getByRole('dialog', { name: 'Remove app password' })).toBeVisible();
  await enter(page, '135790');
  await expect(page.getByRole('dialog')).toHaveCount(0);
  expect(await stored(page, 'security.app-password.v1')).toBeNull();
  await page.reload();
  await expect(page).toHaveURL(`${APP}/my`);
});
