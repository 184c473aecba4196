// The personal page in the real program: a legal link goes to the system browser through the shell's opener,
// and the app lock panel opens from the page.

import { By, type WebDriver, expect, launchOnboarded, test, waitFor, waitForText } from './tavrin';

const button = (driver: WebDriver, label: string) =>
  driver.wait(async () => (await driver.findElements(By.xpath(`//button[.//*[normalize-space(text())='${label}']]`)))[0], 20_000);

test('the terms link reaches the system browser and the app lock panel opens from the personal page', async ({ world }) => {
  const tavrin = await launchOnboarded(world, { TAVRIN_TEST_ALLOW_LOOPBACK: '1' });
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
