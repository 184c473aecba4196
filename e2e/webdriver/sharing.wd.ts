// Publishing in the real program: a note is published over the stand-in, and its link is handed to the
// share picker (the desktop's popover), whose "Copy Link" puts the link on the display's clipboard.

import { dirname, join } from 'node:path';

import { launchFresh, newLibraryWith, pressButton } from './publishing';
import {
  By, type Tavrin, elementText, expect, moveWithin, paths, pressOn, programWindow, run, test, waitFor,
} from './tavrin';

const BOOK = '2f0c1f5e-6a3b-4c7d-8e9f-0a1b2c3d4e5f';
const NOTE = '7d1e2f3a-4b5c-4d6e-8f70-8192a3b4c5d6';

// What a paste on the test's display would give.
function clipboardText(tavrin: Tavrin): Promise<string> {
  return run(join(dirname(paths.testProgram), 'tavrin_clipboard_text'), [], { env: tavrin.desktop.env });
}

test('a published note\'s link goes through the share picker to the clipboard', async ({ world }) => {
  test.setTimeout(240_000);
  const tavrin = await launchFresh(world);
  const { driver } = tavrin;

  // A new library with its identity on the stand-in, then the note.
  await newLibraryWith(driver, BOOK, [{ id: NOTE, title: 'Lighthouse keeper', body: 'The lamp turned all night.' }]);

  await moveWithin(driver, `/note/${NOTE}`);
  await pressButton(driver, 'More');
  await driver.wait(async () => (await driver.findElements(By.css('[data-testid="coachmark-target-storySettings.publish"]')))[0], 20_000);
  await driver.findElement(By.css('[data-testid="coachmark-target-storySettings.publish"] button')).click();
  await pressButton(driver, 'Publish and create link');
  const link = await driver.wait(async () => (await driver.findElements(By.css('[data-testid="public-share-link"]')))[0], 60_000);
  const url = (await elementText(driver, link)).trim();
  expect(url).toMatch(/^https:\/\/[^/]+\/share\/[A-Za-z0-9_-]{43}#[A-Za-z0-9_-]{43}$/);
  await world.keepScreen(tavrin);

  // The dialog's share button opens the picker; its first service, focused, copies the link.
  const dialog = await driver.findElement(By.css('[data-testid="public-publishing"]'));
  await (await dialog.findElement(By.xpath(".//button[normalize-space(.)='Share']"))).click();
  const main = await programWindow(tavrin.desktop, tavrin.pid);
  await delayForPicker();
  await world.keepScreen(tavrin);
  await pressOn(tavrin.desktop, main.id, 'Return');
  await waitFor('the link on the clipboard', async () => (await clipboardText(tavrin).catch(() => '')) === url, 20_000);
  // No message of a clipboard fallback: the picker did the sharing.
  expect(await elementText(driver, dialog)).not.toContain('Link copied.');

  // The picker can be shown again once the first has closed.
  await (await dialog.findElement(By.xpath(".//button[normalize-space(.)='Share']"))).click();
  await delayForPicker();
  await pressOn(tavrin.desktop, main.id, 'Escape');
  await tavrin.quit();
});

// The popover comes up on the main thread after the command's answer; a short settle before keys reach it.
function delayForPicker(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 1_500));
}
