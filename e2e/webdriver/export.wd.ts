// Export in the real program: a book saved as text through the shell's GTK save dialog, and a dismissed
// dialog that writes nothing.

import { existsSync, mkdirSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

import {
  By, type WebDriver, byTestId, expect, launchOnboarded, moveWithin, pressOn, programWindow, seedArrival, test, typeOnDisplay,
  waitFor, waitForText, xdotool,
} from './tavrin';

// The book menu's Export, then the sheet's text format: the shell's save dialog opens.
async function exportAsText(driver: WebDriver): Promise<void> {
  await (await driver.wait(async () => (await driver.findElements(By.css('button[aria-label="Book menu"]')))[0], 20_000)).click();
  const menu = await byTestId(driver, 'book-menu');
  await (await menu.findElement(By.xpath('.//*[normalize-space(text())="Export"]'))).click();
  const option = await driver.wait(async () => (await driver.findElements(By.xpath('//*[normalize-space(text())="Text (.txt)"]')))[0], 10_000);
  await option.click();
}

test('a book saved as text through the GTK save dialog; a cancelled dialog writes nothing', async ({ world }) => {
  const tavrin = await launchOnboarded(world);
  const { driver, desktop, pid } = tavrin;
  await seedArrival(driver, 'The ship came in. 🙂', [{ id: 'doc-2', title: '두 번째', body: 'The ferry left at dawn.' }]);
  await moveWithin(driver, '/book/book-1');
  await waitForText(driver, 'The ferry left at dawn.');

  const folder = join(world.dir, 'exports');
  mkdirSync(folder, { recursive: true });
  const target = join(folder, 'Harbour book.txt');

  await exportAsText(driver);
  // GTK names its file chooser's window role; the dialog proposes the book's title as the file name.
  const dialog = await programWindow(desktop, pid, 'GtkFileChooserDialog', 20_000);
  await world.keepScreen(tavrin);
  // A full path typed into the name field saves there.
  await pressOn(desktop, dialog.id, 'ctrl+a');
  await typeOnDisplay(desktop, target);
  await xdotool(desktop, 'key', '--clearmodifiers', 'Return');
  await waitFor('the exported file', async () => existsSync(target) && readFileSync(target, 'utf8').includes('dawn'), 20_000);
  const text = readFileSync(target, 'utf8');
  expect(text).toContain('Arrival');
  expect(text).toContain('The ship came in. 🙂');
  expect(text).toContain('두 번째');
  expect(text).toContain('The ferry left at dawn.');
  await waitForText(driver, 'Saved.');
  await world.keepScreen(tavrin);

  await exportAsText(driver);
  const again = await programWindow(desktop, pid, 'GtkFileChooserDialog', 20_000);
  await pressOn(desktop, again.id, 'Escape');
  await waitForText(driver, 'Saving was cancelled.');
  await waitFor('the dialog to close', async () => {
    const ids = (await xdotool(desktop, 'search', '--onlyvisible', '--pid', String(pid)).catch(() => '')).trim();
    return !ids.split('\n').includes(again.id);
  }, 10_000);
  expect(readdirSync(folder)).toEqual(['Harbour book.txt']);
  expect(readFileSync(target, 'utf8')).toBe(text);
  await world.keepScreen(tavrin);
});
