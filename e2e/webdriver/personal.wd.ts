// The personal page in the real program: a legal link goes to the system browser through the shell's opener,
// and the app lock panel opens from the page.

import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { By, type WebDriver, expect, launch, test, waitFor, waitForText } from './tavrin';

// Before the page's own code: an onboarded device whose guidance has been seen.
const PREPARE = `
if (!localStorage.getItem('tavrin.preferences.library.onboarding-complete')) {
  localStorage.setItem('tavrin.preferences.identity.current', JSON.stringify({ id: 'library-1', status: 'active', displayUid: '12345678' }));
  localStorage.setItem('tavrin.preferences.library.onboarding-complete', 'true');
  localStorage.setItem('tavrin.preferences.guidance.coachmarks.v1', JSON.stringify({ completed: ['home', 'bookForm', 'book', 'storyList', 'bookSettings', 'my'], suppressed: [] }));
}`;

const button = (driver: WebDriver, label: string) =>
  driver.wait(async () => (await driver.findElements(By.xpath(`//button[.//*[normalize-space(text())='${label}']]`)))[0], 20_000);

test('the terms link reaches the system browser and the app lock panel opens from the personal page', async ({ world }) => {
  const script = join(world.dir, 'prepare.js');
  writeFileSync(script, PREPARE);
  const tavrin = await launch(world, { env: { TAVRIN_TEST_USER_SCRIPT: script, LANG: 'en_US.UTF-8', TAVRIN_TEST_ALLOW_LOOPBACK: '1' } });
  await tavrin.started();
  const { driver } = tavrin;

  // The sidebar's "My", as a writer moves there (a reload would start at the library).
  await (await driver.wait(async () => (await driver.findElements(By.xpath("//*[@data-testid='app-sidebar']//*[normalize-space(text())='My']")))[0], 20_000)).click();
  await waitForText(driver, 'Support ID');
  await waitForText(driver, '#12345678');

  await (await button(driver, 'Terms of use')).click();
  await waitFor('the shell opening the terms page', () => tavrin.openedUrls().some((url) => url.endsWith('/en/terms/')));
  expect(tavrin.openedUrls()).toHaveLength(1);
  expect(tavrin.openedUrls()[0]).toMatch(/^https?:\/\/[^/]+\/en\/terms\/$/);
  expect(await driver.getAllWindowHandles()).toHaveLength(1);
  await world.keepScreen(tavrin);

  await (await button(driver, 'App lock')).click();
  await waitForText(driver, 'Create an app lock password');
  await world.keepScreen(tavrin);
  await tavrin.quit();
});
