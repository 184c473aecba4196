import { expect, test } from '@playwright/test';

test('the built bundle renders in Chromium', async ({ page }) => {
  await page.goto('http://127.0.0.1:4173/');
  // The start-up screen has no text; a fresh profile creates its database before the first screen shows.
  await expect(page.locator('#root')).not.toBeEmpty({ timeout: 20_000 });
});
