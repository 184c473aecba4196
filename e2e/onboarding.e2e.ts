import { readFile } from 'node:fs/promises';
import { expect as baseExpect, test, type Page } from '@playwright/test';
import { installFakeShell, type FakeShellControl } from '../mobile/src/shell/fakeShell';
import { startBackendStandIn, type BackendStandIn } from '../mobile/src/testing/backendStandIn';
import { routeApiToStandIn } from './backendRoute';
import { APP_ORIGIN } from './origins';
import { seedOnce } from './pageSeed';

// A fresh profile creates its database on the first start.
const expect = baseExpect.configure({ timeout: 20_000 });
test.describe.configure({ timeout: 120_000 });

const APP = APP_ORIGIN;
const pref = (key: string) => `tavrin.preferences.${key}`;
let backend: BackendStandIn;

test.beforeAll(async () => {
  backend = await startBackendStandIn();
});
test.afterAll(async () => {
  await backend?.stop();
});

const bootstraps = async () => (await backend.calls())['/api/v1/identity/bootstrap'] ?? 0;
const libraryCode = (page: Page) => page.getByTestId('library-code');
const feedback = (page: Page) => page.getByTestId('library-code-feedback');

test.beforeEach(async ({ context }) => {
  await routeApiToStandIn(context, () => backend, APP);
});

test('a fresh profile goes through the introduction, starts a library, keeps its code and enters the library', async ({ page, context }, testInfo) => {
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: APP });
  const before = await bootstraps();
  await page.goto(`${APP}/`);
  await expect(page).toHaveURL(`${APP}/onboarding`);

  const walkthrough = page.getByTestId('onboarding-walkthrough');
  await expect(walkthrough.getByTestId('walkthrough-page')).toHaveText('1 of 4');
  await expect(walkthrough.getByRole('heading', { name: 'A quiet place for every story' })).toBeVisible();
  await page.screenshot({ path: testInfo.outputPath('walkthrough.png') });
  await walkthrough.getByRole('button', { name: 'Next' }).click();
  await expect(walkthrough.getByTestId('walkthrough-page')).toHaveText('2 of 4');
  await walkthrough.getByRole('button', { name: 'Skip' }).click();
  await expect(walkthrough.getByTestId('walkthrough-page')).toHaveText('4 of 4');
  await expect(walkthrough.getByRole('button', { name: 'Next' })).toHaveCount(0);
  await walkthrough.getByRole('button', { name: 'Get started' }).click();

  const start = page.getByTestId('onboarding-start');
  await expect(start.getByRole('heading', { name: 'Welcome to Tavrin' })).toBeVisible();
  await page.screenshot({ path: testInfo.outputPath('start.png') });
  // Pressed twice, the start still makes one library.
  const create = start.getByRole('button', { name: 'Start a new library' });
  await create.click();
  await create.click({ force: true }).catch(() => undefined);

  await expect(page).toHaveURL(`${APP}/onboarding/result`);
  await expect(page.getByRole('heading', { name: 'Your library is ready' })).toBeVisible();
  await expect(libraryCode(page)).toHaveText(/^#[1-9]\d{7}$/);
  const code = (await libraryCode(page).textContent())!;
  await expect(libraryCode(page)).toHaveAttribute('aria-label', `Library code ${code.slice(1).split('').join(' ')}`);
  expect(await bootstraps()).toBe(before + 1);
  await page.screenshot({ path: testInfo.outputPath('library-code.png') });

  await page.getByRole('button', { name: 'Copy' }).click();
  await expect(feedback(page)).toHaveText('Library code copied.');
  expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(code);
  // The message goes after two seconds.
  await expect(feedback(page)).toHaveText('', { timeout: 4_000 });

  // Outside the shell the files go to the browser's downloads.
  const [text] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: 'Save as text' }).click()]);
  expect(text.suggestedFilename()).toBe('tavrin-library-code.txt');
  expect(await readFile((await text.path())!, 'utf8')).toBe(`Tavrin\n${code}\n`);
  await expect(feedback(page)).toHaveText('Your library code is downloading.');
  const [image] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: 'Save as image' }).click()]);
  expect(image.suggestedFilename()).toBe('tavrin-library-code.svg');
  const svg = await readFile((await image.path())!, 'utf8');
  expect(svg).toContain(`>${code}</text>`);
  expect(svg).toContain('>My Tavrin library code</text>');

  // Until it is confirmed, a new start of the page opens the same code again.
  await page.reload();
  await expect(page).toHaveURL(`${APP}/onboarding/result`);
  await expect(libraryCode(page)).toHaveText(code);
  await page.goto(`${APP}/search`);
  await expect(page).toHaveURL(`${APP}/onboarding/result`);

  await page.getByRole('button', { name: 'Go to my library' }).click();
  // The entry gate stored the path asked for last; onboarding opens it.
  await expect(page).toHaveURL(`${APP}/search`);
  await page.goto(`${APP}/library`);
  await expect(page).toHaveURL(`${APP}/library`);
  // The new library opens on its home: an empty bookshelf with the new-book card.
  await expect(page.getByTestId('home-bookshelf')).toBeVisible();
  await expect(page.getByTestId('home-new-book')).toBeVisible();
  await page.reload();
  await expect(page).toHaveURL(`${APP}/library`);
  await page.goto(`${APP}/onboarding`);
  await expect(page).toHaveURL(`${APP}/library`);
  expect(await bootstraps()).toBe(before + 1);
  expect(await page.evaluate((key) => localStorage.getItem(key), pref('library.onboarding-complete'))).toBe('true');
});

test('inside the shell the library code is saved through the save dialog', async ({ page }) => {
  await page.addInitScript(installFakeShell, {
    answers: { 'plugin:dialog|save': { result: '/home/writer/Documents/tavrin-library-code.txt' }, 'plugin:fs|write_file': { result: null } },
  });
  await seedOnce(page, { [pref('onboarding.walkthrough-seen.v1')]: 'true' });
  await page.goto(`${APP}/onboarding`);
  await page.getByRole('button', { name: 'Start a new library' }).click();
  await expect(libraryCode(page)).toHaveText(/^#\d{8}$/);
  const code = (await libraryCode(page).textContent())!;

  await page.getByRole('button', { name: 'Save as text' }).click();
  await expect(feedback(page)).toHaveText('Library code saved.');
  const calls = () => page.evaluate(() => (window as unknown as { __TAVRIN_FAKE_SHELL__: FakeShellControl }).__TAVRIN_FAKE_SHELL__.calls
    .filter((call) => call.name.startsWith('plugin:')));
  const [dialog, write] = await calls();
  expect(dialog).toEqual({
    name: 'plugin:dialog|save',
    args: {
      options: {
        defaultPath: 'tavrin-library-code.txt',
        filters: [{ name: 'tavrin-library-code.txt', extensions: ['txt'] }],
        title: 'Save “tavrin-library-code.txt”',
      },
    },
  });
  expect(write.name).toBe('plugin:fs|write_file');
  expect(write.args.path).toBe('/home/writer/Documents/tavrin-library-code.txt');
  expect(Buffer.from(write.args.data as string, 'base64').toString('utf8')).toBe(`Tavrin\n${code}\n`);

  // A closed dialog writes nothing and says nothing.
  await page.evaluate(() => (window as unknown as { __TAVRIN_FAKE_SHELL__: FakeShellControl }).__TAVRIN_FAKE_SHELL__
    .answer('plugin:dialog|save', { result: null }));
  await page.getByRole('button', { name: 'Save as image' }).click();
  await expect(feedback(page)).toHaveText('');
  expect((await calls()).map((call) => call.name)).toEqual(['plugin:dialog|save', 'plugin:fs|write_file', 'plugin:dialog|save']);
});

test('the recover choice shows why no cloud can recover the library and lets the writer continue on this device', async ({ page }, testInfo) => {
  await seedOnce(page, { [pref('onboarding.walkthrough-seen.v1')]: 'true' });
  await page.goto(`${APP}/library`);
  await expect(page).toHaveURL(`${APP}/onboarding`);
  await page.getByRole('button', { name: 'Recover an existing library' }).click();
  await expect(page).toHaveURL(`${APP}/onboarding/provider`);

  const dialog = page.getByRole('dialog', { name: 'Recover your library' });
  await expect(dialog).toBeVisible();
  // The first visit points at the cloud choices once.
  const guide = page.getByRole('dialog', { name: 'Choose your backup' });
  await expect(guide).toBeVisible();
  await guide.getByRole('button', { name: 'Done' }).click();
  await expect(guide).toHaveCount(0);
  await expect(dialog.getByTestId('recovery-provider-google-drive')).toBeDisabled();
  await expect(dialog.getByTestId('recovery-error')).toContainText('The cloud provider is unavailable.');
  await expect(dialog.getByText('This library could not be recovered from the cloud.', { exact: false })).toBeVisible();
  await page.screenshot({ path: testInfo.outputPath('recovery-failure.png') });

  // The choice survives a new start, and the first onboarding page leads back to it.
  await page.reload();
  await expect(page.getByRole('dialog', { name: 'Recover your library' })).toBeVisible();
  await page.goto(`${APP}/onboarding`);
  await expect(page).toHaveURL(`${APP}/onboarding/provider`);

  // Back drops the choice.
  await page.getByRole('dialog', { name: 'Recover your library' }).getByRole('button', { name: 'Close' }).click();
  await expect(page).toHaveURL(`${APP}/onboarding`);
  await page.getByRole('button', { name: 'Recover an existing library' }).click();

  const before = await bootstraps();
  await page.getByRole('dialog', { name: 'Recover your library' }).getByRole('button', { name: 'Continue on this device' }).click();
  await expect(page).toHaveURL(`${APP}/onboarding/result`);
  await expect(libraryCode(page)).toHaveText(/^#[1-9]\d{7}$/);
  expect(await bootstraps()).toBe(before + 1);
  await page.getByRole('button', { name: 'Go to my library' }).click();
  await expect(page).toHaveURL(`${APP}/library`);
  expect(await page.evaluate((key) => localStorage.getItem(key), pref('library.onboarding-intent'))).toBeNull();
});

test('on a narrow window the start is a slide control, and the recovery a text button', async ({ page }) => {
  await page.setViewportSize({ width: 800, height: 760 });
  await seedOnce(page, { [pref('onboarding.walkthrough-seen.v1')]: 'true' });
  await page.goto(`${APP}/onboarding`);
  await expect(page.getByRole('button', { name: 'Recover an existing library' })).toBeVisible();
  const slider = page.getByRole('button', { name: 'Slide to start' });
  const box = (await slider.boundingBox())!;
  await page.mouse.move(box.x + 30, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2, { steps: 5 });
  await page.mouse.move(box.x + box.width - 10, box.y + box.height / 2, { steps: 5 });
  await page.mouse.up();
  await expect(page).toHaveURL(`${APP}/onboarding/result`);
  await expect(libraryCode(page)).toHaveText(/^#[1-9]\d{7}$/);
});
