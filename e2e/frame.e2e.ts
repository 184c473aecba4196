import { expect, test } from '@playwright/test';
import { APP_ORIGIN } from './origins';

test('the built bundle renders in Chromium', async ({ page }) => {
  await page.goto(`${APP_ORIGIN}/`);
  // The start-up screen has no text; a fresh profile creates its database before the first screen shows.
  await expect(page.locator('#root')).not.toBeEmpty({ timeout: 20_000 });
});
