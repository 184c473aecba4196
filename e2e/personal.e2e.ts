import { expect as baseExpect, test, type Page } from '@playwright/test';
import { APP_ORIGIN } from './origins';
import { IDENTITY, pref, seedOnboardedDevice } from './pageSeed';

// A fresh profile creates its database on the first start.
const expect = baseExpect.configure({ timeout: 20_000 });
test.describe.configure({ timeout: 90_000 });

const APP = APP_ORIGIN;

// The page's guide was seen, so it does not stand over the controls (one test shows it on a new device).
const onboardedDevice = (page: Page, guideSeen = true) => seedOnboardedDevice(page, { seenGuides: guideSeen ? ['my'] : undefined });
const stored = (page: Page, key: string) => page.evaluate((full) => localStorage.getItem(full), pref(key));

test('choosing 日本語 switches the interface and the page language, and a reload keeps it', async ({ page }, testInfo) => {
  await onboardedDevice(page);
  await page.goto(`${APP}/my`);
  await expect(page.getByRole('heading', { name: 'My', exact: true })).toBeVisible();
  await expect(page.getByTestId('my-code')).toHaveText('#12345678');

  await page.getByRole('button', { name: /^Language/ }).click();
  await page.getByTestId('my-options-language').getByRole('button', { name: '日本語' }).click();
  await expect(page.getByRole('heading', { name: 'マイページ', exact: true })).toBeVisible();
  await expect(page.locator('html')).toHaveAttribute('lang', 'ja');
  await expect(page.getByRole('button', { name: /^アプリロック/ })).toBeVisible();
  expect(await stored(page, 'app-language')).toBe('ja');
  await page.screenshot({ path: testInfo.outputPath('my-ja.png'), fullPage: true });

  await page.reload();
  await expect(page.getByRole('heading', { name: 'マイページ', exact: true })).toBeVisible();
  await expect(page.locator('html')).toHaveAttribute('lang', 'ja');

  // Back to the device's language (the browser here speaks English).
  await page.getByRole('button', { name: /^言語/ }).click();
  await page.getByTestId('my-options-language').getByRole('button', { name: '端末の言語' }).click();
  await expect(page.getByRole('heading', { name: 'My', exact: true })).toBeVisible();
  await expect(page.locator('html')).toHaveAttribute('lang', 'en');
  expect(await stored(page, 'app-language')).toBe('device');
});

test('a library name of 50 characters is stored as its first 40, a blank one is refused', async ({ page }, testInfo) => {
  await onboardedDevice(page);
  await page.goto(`${APP}/my`);
  await expect(page.getByTestId('my-name')).toHaveText('My library');
  const name = `${'가'.repeat(38)}x📚${'y'.repeat(10)}`;
  const kept = `${'가'.repeat(38)}x📚`;
  await page.getByRole('button', { name: 'Edit name' }).click();
  const field = page.getByRole('textbox', { name: 'Library name' });
  await field.fill('   ');
  await expect(page.getByRole('button', { name: 'Save', exact: true })).toBeDisabled();
  await field.fill(name);
  await page.getByRole('button', { name: 'Save', exact: true }).click();
  await expect(page.getByTestId('my-name')).toHaveText(kept);
  await expect(page.getByTestId('my-message')).toHaveText('Saved.');
  expect(await stored(page, 'profile.name')).toBe(kept);
  await page.screenshot({ path: testInfo.outputPath('my-name.png') });

  await page.reload();
  await expect(page.getByTestId('my-name')).toHaveText(kept);
});

test('the recent period is saved on the device; the backups dialog says when there are none', async ({ page }) => {
  await onboardedDevice(page);
  await page.goto(`${APP}/my`);
  await page.getByRole('button', { name: /^Recent writing period/ }).click();
  await page.getByTestId('my-options-recentDays').getByRole('button', { name: '7 days' }).click();
  await expect(page.getByTestId('my-message')).toHaveText('Saved.');
  await expect(page.getByRole('button', { name: /^Recent writing period/ })).toContainText('7 days');
  expect(await stored(page, 'writing.recent-days')).toBe('7');

  await page.getByRole('button', { name: 'Local backups' }).click();
  const dialog = page.getByRole('dialog', { name: 'Local backups' });
  await expect(dialog.getByText('There are no backups on this device.')).toBeVisible();
  await page.keyboard.press('Escape');
  await expect(dialog).toBeHidden();
});

test('the app lock settings open from the personal page', async ({ page }, testInfo) => {
  await onboardedDevice(page);
  await page.goto(`${APP}/my`);
  const row = page.getByRole('button', { name: /^App lock/ });
  await expect(row).toContainText('Off');
  await row.click();
  await expect(page.getByRole('dialog', { name: 'Create an app lock password' })).toBeVisible();
  await page.screenshot({ path: testInfo.outputPath('my-app-lock.png') });
});

test('a new device is guided through the personal page, starting with the profile', async ({ page }, testInfo) => {
  await onboardedDevice(page, false);
  await page.goto(`${APP}/my`);
  await expect(page.getByRole('dialog', { name: 'Your profile' })).toBeVisible();
  await page.screenshot({ path: testInfo.outputPath('my-guide.png') });
  // The tour goes on to its last mark, the published writing.
  for (let step = 0; step < 5; step += 1) await page.getByRole('button', { name: 'Next', exact: true }).click();
  await expect(page.getByRole('dialog', { name: 'Published writing' })).toBeVisible();
  await expect(page.getByText('Manage the pages you have published to the web.')).toBeVisible();
  await page.screenshot({ path: testInfo.outputPath('my-guide-publications.png') });
});

test('the first tip of a tour turns every tip off, and My turns them on again', async ({ page }, testInfo) => {
  await onboardedDevice(page, false);
  await page.goto(`${APP}/my`);
  const guide = page.getByRole('dialog', { name: 'Your profile' });
  await expect(guide).toBeVisible();
  await guide.getByRole('button', { name: 'Turn off all tips' }).click();
  await expect(guide).toHaveCount(0);
  expect(JSON.parse(await stored(page, 'guidance.coachmarks.v1') ?? '{}')).toMatchObject({ off: true });

  // No other tour starts either: the library's first tour stays away, also after a reload.
  await page.goto(`${APP}/library`);
  await page.waitForTimeout(1500);
  await expect(page.locator('[data-testid^="coachmark-"]:not([data-testid^="coachmark-target"])')).toHaveCount(0);

  await page.goto(`${APP}/my`);
  const tips = page.getByRole('switch', { name: 'Show tips' });
  await expect(tips).toHaveAttribute('aria-checked', 'false');
  await page.screenshot({ path: testInfo.outputPath('my-tips-off.png'), fullPage: true });
  await tips.click();
  await expect(tips).toHaveAttribute('aria-checked', 'true');
  expect(JSON.parse(await stored(page, 'guidance.coachmarks.v1') ?? '{}').off).toBeUndefined();
  await expect(page.getByRole('dialog', { name: 'Your profile' })).toBeVisible();
});

test('outside the desktop app the sync panel lists the providers as unavailable and offers no connection', async ({ page }, testInfo) => {
  await onboardedDevice(page);
  await page.goto(`${APP}/my`);
  await page.getByRole('button', { name: /^Cloud sync/ }).click();
  const panel = page.getByTestId('cloud-sync-panel');
  await expect(panel.getByText('Keep your library in your own cloud storage and on your other devices.')).toBeVisible();
  // iCloud is offered only inside the desktop app; what the browser lists cannot be connected here.
  await expect(panel.getByTestId('cloud-provider-icloud')).toHaveCount(0);
  const options = panel.getByRole('radio');
  await expect(options).not.toHaveCount(0);
  for (const option of await options.all()) {
    await expect(option).toBeDisabled();
    await expect(option).toContainText(/Not available on this device\.|Not set up in this version of Tavrin\.|Not available right now\./);
  }
  await expect(panel.getByRole('button', { name: 'Connect' })).toBeDisabled();
  await panel.screenshot({ path: testInfo.outputPath('sync-panel.png') });
});
