// A new timeline in the real program: chosen in the new-writing screen's picker, titled, stored on its first
// change with the address naming it, counted with its span on the book screen, and saved as an image.

import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

import {
  By, byTestId, elementText, expect, launchOnboarded, moveWithin, seedArrival, test, typeInto, typeOnDisplay, waitFor, xdotool,
} from './tavrin';

test('a timeline made in the new-writing screen shows its span on its book and saves from its reading view as a PNG', async ({ world }) => {
  const tavrin = await launchOnboarded(world);
  const { driver } = tavrin;
  await seedArrival(driver, 'The ship came in.');
  await moveWithin(driver, '/write?bookId=book-1');
  await (await byTestId(driver, 'writing-type-timeline')).click();
  await waitFor('three starter events', async () => (await driver.findElements(By.css('[data-testid="timeline-event"]'))).length === 3);

  const title = await byTestId(driver, 'session-title');
  await title.click();
  await typeInto(driver, title, 'Salt years');
  await waitFor('the address naming the stored timeline', async () =>
    /savedDocumentId=[0-9a-f-]{36}/.test(await driver.executeScript<string>('return location.search')), 20_000);
  await waitFor('the timeline saved', async () => (await elementText(driver, await byTestId(driver, 'save-state'))) === 'Saved', 20_000);
  await world.keepScreen(tavrin);

  await (await driver.findElement(By.css('button[aria-label="Back"]'))).click();
  await waitFor('the book screen', async () => (await driver.executeScript<string>('return location.pathname')) === '/book/book-1', 20_000);
  await waitFor('the timeline card with its span', async () => {
    for (const card of await driver.findElements(By.css('[data-testid="document-card"]'))) {
      const text = await elementText(driver, card);
      if (text.includes('Salt years')) return text.includes('3 events · 1931 – 1933');
    }
    return false;
  }, 20_000);
  await world.keepScreen(tavrin);
  const id = await driver.executeScript<string>(
    'return [...document.querySelectorAll(\'[data-testid="document-card"]\')].find((card) => card.textContent.includes("Salt years")).dataset.documentId');

  // Its reading view saves it as an image through the native save dialog: the SVG pages rasterise in WebKitGTK.
  await moveWithin(driver, `/note/${id}`);
  await byTestId(driver, 'timeline-read-view');
  await (await driver.findElement(By.xpath('//button[normalize-space()="Save as image"]'))).click();
  const desktop = tavrin.desktop;
  await waitFor('the save dialog', async () => (await xdotool(desktop, 'getactivewindow', 'getwindowname').catch(() => 'Tavrin')).trim() !== 'Tavrin', 20_000);
  // The dialog says what it saves.
  expect((await xdotool(desktop, 'getactivewindow', 'getwindowname')).trim()).toMatch(/^Save “.+\.png”$/);
  await world.keepScreen(tavrin);
  const file = join(world.dir, 'poster.png');
  await xdotool(desktop, 'key', '--clearmodifiers', 'ctrl+a');
  await typeOnDisplay(desktop, file);
  await xdotool(desktop, 'key', '--clearmodifiers', 'Return');
  await waitFor('the poster written', async () => existsSync(file) && readFileSync(file).length > 24, 20_000);
  const png = readFileSync(file);
  expect(png.subarray(1, 4).toString()).toBe('PNG');
  // 960 wide at scale 2.
  expect(png.readUInt32BE(16)).toBe(1920);
  await tavrin.quit();
});
