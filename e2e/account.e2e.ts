import { expect as baseExpect, test } from '@playwright/test';
import { startBackendStandIn, type BackendStandIn } from '../mobile/src/testing/backendStandIn';
import { routeApiToStandIn } from './backendRoute';
import { HARNESS_ORIGIN } from './origins';

const expect = baseExpect.configure({ timeout: 20_000 });
let backend: BackendStandIn;

test.beforeAll(async () => {
  backend = await startBackendStandIn();
});
test.afterAll(async () => {
  await backend?.stop();
});

test.beforeEach(async ({ context }) => {
  await routeApiToStandIn(context, () => backend, HARNESS_ORIGIN);
});

test('an Apple sign-in waits for the browser, and its cancel and failure each say what happened', async ({ page }, testInfo) => {
  await page.goto(`${HARNESS_ORIGIN}/account.html`);
  const outcome = page.getByTestId('sign-in-outcome');
  const card = page.getByTestId('external-authentication-notice');

  // The writer finishes the sign-in page: the card goes and a proof came back.
  await page.getByRole('button', { name: 'Sign in with Apple' }).click();
  await expect(card).toBeVisible();
  await page.screenshot({ path: testInfo.outputPath('waiting.png') });
  expect(await page.evaluate(() => (window as unknown as { openedAddresses: string[] }).openedAddresses[0])).toMatch(/^https:\/\/appleid\.apple\.com\/auth\/authorize\?/);
  await backend.completeAppleAuthorization('writer');
  await expect(outcome).toHaveText('signed-in');
  await expect(card).toHaveCount(0);

  // Cancelled on the card.
  await page.getByRole('button', { name: 'Sign in with Apple' }).click();
  await card.getByRole('button').click();
  await expect(outcome).toHaveText('Sign-in was cancelled.');
  await expect(card).toHaveCount(0);

  // Refused on the sign-in page.
  await page.getByRole('button', { name: 'Sign in with Apple' }).click();
  await expect(card).toBeVisible();
  await backend.completeAppleAuthorization('writer', 'failed');
  await expect(outcome).toHaveText('Sign-in did not complete. Please try again.');
  await page.screenshot({ path: testInfo.outputPath('failed.png') });
});

test('outside the desktop app there is no account sign-in', async ({ page }) => {
  await page.goto(`${HARNESS_ORIGIN}/account.html?outside=1`);
  await page.getByRole('button', { name: 'Sign in with Apple' }).click();
  await expect(page.getByTestId('sign-in-outcome')).toHaveText('Account sign-in is only available in the Tavrin desktop app.');
  await expect(page.getByTestId('external-authentication-notice')).toHaveCount(0);
});
