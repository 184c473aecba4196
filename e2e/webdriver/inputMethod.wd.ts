// Typing Hangul through a real input method (ibus with its Hangul engine, keys from xdotool): a syllable
// still being composed when the window loses focus, or when it closes, is kept, and written once.

import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import {
  By, type Desktop, type Tavrin, type World, expect, launchOnboarded, moveWithin, openDocument, pressOn, programWindow, run,
  saveState, storedBody, test, typeOnDisplay, waitFor, waitForText, windowTitled, xdotool,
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

/** Types "dkssud" through the input method (안녕 on the two-set layout: 안, then 녕 left open for a final
 * consonant) after the text of the document opened, and checks that 녕 is still being composed in the page. */
async function typeMidSyllable(world: World, tavrin: Tavrin): Promise<string> {
  const { driver, desktop, pid } = tavrin;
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
  await typeOnDisplay(desktop, 'dkssud');
  await waitForText(driver, TYPED);
  // The input method composes in the page itself, and 녕 is still being composed.
  const composition = await driver.executeScript<{ open: boolean; starts: number }>('return window.__composition;');
  expect(composition.starts).toBeGreaterThan(0);
  expect(composition.open).toBe(true);
  await world.keepScreen(tavrin);
  return main;
}

const TYPED = 'The ship came in. 안녕';
const editorText = (tavrin: Tavrin) => tavrin.driver.executeScript<string>("return document.querySelector('.ProseMirror').innerText.trim();");

test('Hangul typed through ibus, another window taken mid-syllable: the syllable is written once', async ({ world }) => {
  const desktop = await world.desktop();
  const tavrin = await launchOnboarded(world, await startHangulInput(world, desktop));
  const main = await typeMidSyllable(world, tavrin);
  // The view confirms the syllable as the window loses focus, and ibus commits it as well.
  start(world.cleanup, world.log, 'xmessage', 'xmessage', ['-title', 'elsewhere', '-center', 'Another window'], { env: desktop.env });
  const other = await windowTitled(desktop, 'elsewhere');
  await xdotool(desktop, 'windowactivate', '--sync', other);
  await waitFor('the composition ended', async () =>
    !(await tavrin.driver.executeScript<boolean>('return window.__composition.open;')), 20_000);
  await waitFor('the text stored', async () => (await storedBody(tavrin.driver, 'doc-1')) === TYPED, 20_000);
  expect(await editorText(tavrin)).toBe(TYPED);
  await xdotool(desktop, 'windowactivate', '--sync', main);
  await world.keepScreen(tavrin);
  await tavrin.quit();
});

// As the window loses focus to close, ibus takes 녕 out of the page and commits it a moment later, while the
// page is already saving: the save waits for that commit.
test('Hangul typed through ibus, the window closed mid-syllable: the text comes back with that syllable, once', async ({ world }) => {
  // Two starts of the program and an input method: more than one start's time.
  test.slow();
  const desktop = await world.desktop();
  const inputMethod = await startHangulInput(world, desktop);
  const tavrin = await launchOnboarded(world, inputMethod);
  const main = await typeMidSyllable(world, tavrin);
  await pressOn(desktop, main, 'alt+F4');
  await tavrin.ended();

  const again = await launchOnboarded(world, inputMethod, tavrin.profile);
  const { driver: resumed } = again;
  await waitFor('the text stored', async () => (await storedBody(resumed, 'doc-1')) === TYPED, 30_000);
  expect((await again.driver.findElements(By.xpath('//button[normalize-space(.)="Restore this draft"]'))).length).toBe(0);
  await moveWithin(resumed, '/note/doc-1/edit');
  await waitForText(resumed, TYPED);
  expect(await editorText(again)).toBe(TYPED);
  await world.keepScreen(again);
  await again.quit();
});
