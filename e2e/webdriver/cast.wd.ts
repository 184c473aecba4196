// The cast's relationship map in the real program: "Save image" draws the poster (with a character's photo
// embedded as a data URL, which must not taint WebKit's canvas), and the shell's save dialog writes it as a
// 1920 × 1880 PNG.

import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { inflateSync } from 'node:zlib';

import {
  By, type WebDriver, elementText, expect, launchOnboarded, moveWithin, pressOn, programWindows, seedArrival, test, typeOnDisplay,
  waitFor, waitForText,
} from './tavrin';

// An 8 × 8 pure red PNG: its pixels in the poster show the photo was drawn.
const RED = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAgAAAAICAIAAABLbSncAAAAEklEQVR4nGP4z8CAFWEXHbQSACj/P8Fu7N9hAAAAAElFTkSuQmCC';

const CAST = `<!--tavrin:cast-->

## Mira <& "Co">
<!-- tavrin:cast:id mira -->
- 역할: 주인공
- 관계: Tomas — Rivals
- 사진: ${RED}

## Tomas
<!-- tavrin:cast:id tomas -->
- 역할: 조연
`;

const WORLD = `<!--tavrin:world-->

## Harbour
<!-- tavrin:world:id h -->
- 분류: 장소
- 한 줄 설명: Where the ships come in

## Guild
<!-- tavrin:world:id g -->
- 분류: organization
- 자세히: Meets at the harbour
`;

/** Width, height and the count of pure red pixels of a PNG (8-bit RGB or RGBA, not interlaced). */
function readPng(file: string): { width: number; height: number; red: number } {
  const bytes = readFileSync(file);
  expect(bytes.subarray(1, 4).toString('latin1')).toBe('PNG');
  const width = bytes.readUInt32BE(16);
  const height = bytes.readUInt32BE(20);
  const [depth, colourType, interlace] = [bytes[24], bytes[25], bytes[28]];
  expect([depth, interlace]).toEqual([8, 0]);
  const channels = colourType === 6 ? 4 : 3;
  const parts: Buffer[] = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    if (bytes.subarray(at + 4, at + 8).toString('latin1') === 'IDAT') parts.push(bytes.subarray(at + 8, at + 8 + length));
    at += 12 + length;
  }
  const data = inflateSync(Buffer.concat(parts));
  const stride = width * channels;
  let previous = Buffer.alloc(stride);
  let red = 0;
  for (let y = 0; y < height; y += 1) {
    const filter = data[y * (stride + 1)];
    const row = Buffer.from(data.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let x = 0; x < stride; x += 1) {
      const left = x >= channels ? row[x - channels] : 0;
      const up = previous[x];
      const corner = x >= channels ? previous[x - channels] : 0;
      const paeth = () => {
        const p = left + up - corner;
        const [a, b, c] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - corner)];
        return a <= b && a <= c ? left : b <= c ? up : corner;
      };
      const add = [0, left, up, (left + up) >> 1, paeth()][filter] ?? 0;
      row[x] = (row[x] + add) & 0xff;
    }
    for (let x = 0; x < stride; x += channels) if (row[x] > 240 && row[x + 1] < 16 && row[x + 2] < 16) red += 1;
    previous = row;
  }
  return { width, height, red };
}

async function button(driver: WebDriver, text: string) {
  return driver.wait(async () => (await driver.findElements(By.xpath(`//button[normalize-space(.)="${text}"]`)))[0], 20_000);
}

test('the cast map saves its poster with the photo as a 1920 × 1880 PNG through the save dialog', async ({ world }) => {
  const tavrin = await launchOnboarded(world);
  const { driver, desktop, pid } = tavrin;
  await seedArrival(driver, 'The ship came in.', [{ id: 'cast-1', title: 'Harbour cast', body: CAST }]);
  await moveWithin(driver, '/note/cast-1');
  await (await button(driver, 'Map')).click();
  await waitFor('the map with both characters', async () =>
    (await driver.findElements(By.css('.cards-graph-node'))).length === 2);
  await world.keepScreen(tavrin);

  await (await button(driver, 'Save image')).click();
  const dialog = await waitFor('the save dialog', async () =>
    (await programWindows(desktop, pid)).find((window) => window.label === 'GtkFileChooserDialog'), 20_000);
  const target = join(world.dir, 'poster.png');
  await pressOn(desktop, dialog.id, 'ctrl+a');
  await typeOnDisplay(desktop, target);
  await pressOn(desktop, dialog.id, 'Return');
  await waitFor('the poster file', async () => existsSync(target) && readFileSync(target).length > 1000, 20_000);
  await waitFor('the button back from "Saving image…"', async () => (await elementText(driver, await button(driver, 'Save image'))) === 'Save image');
  expect(await driver.findElements(By.css('[role="alert"]'))).toHaveLength(0);

  const poster = readPng(target);
  expect({ width: poster.width, height: poster.height }).toEqual({ width: 1920, height: 1880 });
  // The photo fills a node's disc: hundreds of red pixels, none of which the theme draws otherwise.
  expect(poster.red).toBeGreaterThan(500);
  await world.keepScreen(tavrin);

  // A world document reads as its card collection.
  await seedArrival(driver, 'The ship came in.', [{ id: 'world-1', title: 'Harbour world', body: WORLD }]);
  await moveWithin(driver, '/note/world-1');
  await waitForText(driver, '2 cards');
  await waitForText(driver, 'Where the ships come in');
  await world.keepScreen(tavrin);
  await tavrin.quit();
});
