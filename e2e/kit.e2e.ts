import { expect, test, type Page } from '@playwright/test';
import { HARNESS_ORIGIN } from './origins';

// The harness origin can be moved when another run holds the usual port.
const KIT = `${HARNESS_ORIGIN}/kit.html`;

async function openKit(page: Page, query: string): Promise<void> {
  await page.setViewportSize({ width: 1280, height: 900 });
  await page.goto(`${KIT}?${query}`);
  await expect(page.locator('main.kit-page[data-ready="true"]')).toBeVisible();
}

for (const scheme of ['light', 'dark'] as const) {
  test(`the kit draws in the ${scheme} scheme`, async ({ page }, testInfo) => {
    await openKit(page, `theme=${scheme}`);
    await expect(page.locator('main.kit-page')).toHaveAttribute('data-scheme', scheme);
    const root = await page.evaluate(() => ({
      theme: document.documentElement.getAttribute('data-theme'),
      background: getComputedStyle(document.documentElement).getPropertyValue('--color-background').trim(),
      body: getComputedStyle(document.body).backgroundColor,
    }));
    expect(root).toEqual(scheme === 'light'
      ? { theme: 'light', background: '#FAFAFA', body: 'rgb(250, 250, 250)' }
      : { theme: 'dark', background: '#070707', body: 'rgb(7, 7, 7)' });
    // The primary button takes the scheme's primary colour through the custom properties.
    const primary = await page.getByRole('button', { name: 'Primary' }).evaluate((button) => getComputedStyle(button).backgroundColor);
    expect(primary).toBe(scheme === 'light' ? 'rgb(22, 22, 22)' : 'rgb(222, 222, 222)');
    await expect(page.getByRole('button', { name: 'Delete' })).toHaveCSS('color', scheme === 'light' ? 'rgb(166, 56, 60)' : 'rgb(255, 179, 177)');
    await expect(page.getByTestId('loading-animation').locator('svg')).toBeAttached();
    await page.screenshot({ path: testInfo.outputPath(`kit-${scheme}.png`), fullPage: true });
  });
}

test('Escape over a dialog with typed input asks before discarding it', async ({ page }) => {
  await openKit(page, 'theme=light');
  await page.getByRole('button', { name: 'Open dialog' }).click();
  const dialog = page.getByRole('dialog', { name: 'New book' });
  await expect(dialog).toBeVisible();
  await dialog.getByLabel('Title').fill('The long winter');
  await page.keyboard.press('Escape');
  await expect(page.getByRole('dialog', { name: 'Discard your input?' })).toBeVisible();
  await page.getByRole('button', { name: 'Keep editing' }).click();
  await expect(dialog.getByLabel('Title')).toHaveValue('The long winter');

  await page.keyboard.press('Escape');
  await page.getByRole('button', { name: 'Discard input' }).click();
  await expect(page.getByRole('dialog')).toHaveCount(0);
  // Focus goes back to the button that opened the dialog.
  await expect(page.getByRole('button', { name: 'Open dialog' })).toBeFocused();
});

test('a coach-mark tour advances, completes, and pauses under a dialog', async ({ page }, testInfo) => {
  await openKit(page, 'theme=light&tour=1');
  const guide = page.getByTestId('coachmark-screen');
  await expect(guide).toBeVisible();
  await expect(guide).toContainText('1 / 2');
  await expect(guide).toContainText('Create a book');
  await page.screenshot({ path: testInfo.outputPath('coachmark-step.png') });
  await guide.getByRole('button', { name: 'Next' }).click();
  await expect(guide).toContainText('2 / 2');
  await expect(guide).toContainText('Search your writing');
  await guide.getByRole('button', { name: 'Done' }).click();
  await expect(guide).toHaveCount(0);
  expect(await page.evaluate(() => (window as unknown as { kitHarness: { coachmarks: Map<string, string> } }).kitHarness.coachmarks.get('guidance.coachmarks.v1')))
    .toBe('{"completed":["home"],"suppressed":[]}');

  await page.getByRole('button', { name: 'Open dialog' }).click();
  const dialog = page.getByRole('dialog', { name: 'New book' });
  await expect(dialog).toBeVisible();
  const dialogGuide = page.locator('[data-testid^="coachmark-"]:not([data-testid^="coachmark-target"])');
  await expect(dialogGuide).toContainText('1 / 2');
  await expect(dialogGuide).toContainText('Name your book');
  await page.keyboard.press('Escape');
  await expect(dialogGuide).toHaveCount(0);
  await expect(dialog).toBeVisible();
  // The paused tour stays away for the rest of the page.
  await page.waitForTimeout(800);
  await expect(dialogGuide).toHaveCount(0);
});
