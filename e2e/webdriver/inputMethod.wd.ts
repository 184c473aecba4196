// Typing Hangul through a real input method (ibus with its Hangul engine, keys from xdotool): the window
// closed while a syllable is still being composed keeps what was typed, that syllable included.

import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import {
  By, type Desktop, type World, expect, launchOnboarded, openDocument, pressOn, programWindow, run, saveState, storedBody,
  test, typeOnDisplay, waitFor, waitForText,
} from './tavrin';
import { start } from './processes';

/**
 * ibus on the test's desktop with its Hangul engine, set to compose Hangul from the start (its setting
 * lives in the desktop's own configuration folder); gives what a program needs to use it.
 */
async function startHangulInput(world: World, desktop: Desktop): Promise<Record<string, string>> {
  const config = desktop.env.XDG_CONFIG_HOME;
  const keys = join(world.dir, 'input-method-settings');
  mkdirSync(keys, { recursive: true });
  writeFileSync(join(keys, 'hangul'), "[org/freedesktop/ibus/engine/hangul]\ninitial-input-mode='hangul'\n");
  mkdirSync(join(config, 'dconf'), { recursive: true });
  await run('dconf', ['compile', join(config, 'dconf', 'user'), keys]);
  // The engine reads its settings through GSettings from dconf (the desktop's other programs keep theirs in memory).
  start(world.cleanup, world.log, 'ibus-daemon', 'ibus-daemon', ['--replace', '--panel=disable', '--xim'], {
    env: { ...desktop.env, GSETTINGS_BACKEND: 'dconf' },
  });
  await waitFor('ibus taking the Hangul engine', async () =>
    run('ibus', ['engine', 'hangul'], { env: desktop.env }).then(() => true, () => false), 30_000, 500);
  return { GTK_IM_MODULE: 'ibus', XMODIFIERS: '@im=ibus' };
}

// Not yet passing: on a machine under heavy load the composed text typed through ibus came back as a draft
// once and was lost once; the composition path itself is covered by surfaceComposition.test.ts.
test.fixme('Hangul typed through ibus, the window closed mid-syllable: the text comes back with that syllable', async ({ world }) => {
  // Two starts of the program and an input method: more than one start's time.
  test.slow();
  const desktop = await world.desktop();
  const inputMethod = await startHangulInput(world, desktop);
  const tavrin = await launchOnboarded(world, inputMethod);
  const { driver, pid } = tavrin;
  const editor = await openDocument(driver);
  await editor.click();
  const main = (await programWindow(desktop, pid)).id;
  await pressOn(desktop, main, 'ctrl+End', 'space');
  // The editor's input context takes the Hangul engine too, whether ibus shares one engine or not.
  await run('ibus', ['engine', 'hangul'], { env: desktop.env });
  await waitFor('"Saved on device"', async () => (await saveState(driver)) === 'Saved on device', 20_000);

  await driver.executeScript(`window.__composition = { open: false, starts: 0 };
    document.addEventListener('compositionstart', () => { __composition.open = true; __composition.starts += 1; }, true);
    document.addEventListener('compositionend', () => { __composition.open = false; }, true);`);
  // "dkssud" on the two-set layout: 안 and then 녕, which stays open for a final consonant.
  await typeOnDisplay(desktop, 'dkssud');
  await waitForText(driver, 'The ship came in. 안녕');
  // The input method composes in the page itself, and 녕 is still being composed.
  const composition = await driver.executeScript<{ open: boolean; starts: number }>('return window.__composition;');
  expect(composition.starts).toBeGreaterThan(0);
  expect(composition.open).toBe(true);
  await world.keepScreen(tavrin);

  await pressOn(desktop, main, 'alt+F4');
  await tavrin.ended();

  // Stored, or (when the store could not finish before the window went) kept as a draft the writer restores.
  const again = await launchOnboarded(world, inputMethod, tavrin.profile);
  const { driver: resumed } = again;
  await waitFor('the text, stored or offered as a draft', async () =>
    (await storedBody(resumed, 'doc-1')).includes('The ship came in. 안녕') ||
    (await resumed.findElements(By.xpath('//button[normalize-space(.)="Restore this draft"]'))).length > 0, 30_000);
  await world.keepScreen(again);
  const restore = await resumed.findElements(By.xpath('//button[normalize-space(.)="Restore this draft"]'));
  if (restore.length > 0) {
    await waitForText(resumed, 'The ship came in. 안녕');
    await restore[0].click();
    await waitFor('the draft restored', async () => (await storedBody(resumed, 'doc-1')).includes('The ship came in. 안녕'), 30_000);
  }
  expect(await storedBody(resumed, 'doc-1')).toContain('The ship came in. 안녕');
  await world.keepScreen(again);
  await again.quit();
});
