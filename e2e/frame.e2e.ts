import { expect, test } from '@playwright/test';

test('the built bundle renders in Chromium', async ({ page }) => {
  await page.goto('http://127.0.0.1:4173/');
  await expect(page.locator('#root')).not.toBeEmpty();
});
