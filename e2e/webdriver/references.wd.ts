// Reference files in the real program: a file the writer chooses through the shell's open dialog is
// bookmarked and read, read again by its bookmark after the program starts over on the same profile,
// and a path the writer never chose is refused without being read.

import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

import {
  type Tavrin, type WebDriver, type World, expect, launch, pressOn, programWindows, test, typeOnDisplay, waitFor,
} from './tavrin';

type Answer = { ok: true; value: unknown } | { ok: false; error: string };

/** Runs a shell command from the page through the transport the web client uses. */
async function command(driver: WebDriver, name: string, args: Record<string, unknown>): Promise<Answer> {
  return driver.executeAsyncScript<Answer>(`const done = arguments[arguments.length - 1];
    window.__TAVRIN_INTERNALS__.invoke(arguments[0], arguments[1])
      .then((value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error) }));`, name, args);
}

/** Chooses `path` in the shell's open dialog once it is on screen. */
async function chooseInOpenDialog(world: World, tavrin: Tavrin, path: string): Promise<void> {
  const { desktop, pid } = tavrin;
  const dialog = await waitFor('the open dialog', async () =>
    (await programWindows(desktop, pid)).find((window) => window.label === 'GtkFileChooserDialog'), 20_000);
  await pressOn(desktop, dialog.id, 'ctrl+l');
  await typeOnDisplay(desktop, path);
  await world.keepScreen(tavrin);
  // A completion the entry offers may take the first Return; the dialog closes on a later one.
  await waitFor('the open dialog accepting the path', async () => {
    const open = (await programWindows(desktop, pid)).some((window) => window.id === dialog.id);
    if (open) await pressOn(desktop, dialog.id, 'Return');
    return !open;
  }, 20_000, 2_000);
}

/** Opens the shell's open dialog from the page as the web client does, chooses `path` in it and
 * checks that the page received it. */
async function pickFromPage(world: World, tavrin: Tavrin, path: string): Promise<void> {
  const { driver } = tavrin;
  await driver.executeScript(`window.__picked = undefined;
    window.__TAVRIN_INTERNALS__.invoke('plugin:dialog|open', { options: { title: 'Attach a reference' } })
      .then((value) => { window.__picked = { ok: true, value }; }, (error) => { window.__picked = { ok: false, error: String(error) }; });`);
  await chooseInOpenDialog(world, tavrin, path);
  const picked = await waitFor('the chosen path in the page', async () =>
    driver.executeScript<Answer | null>('return window.__picked ?? null;'), 20_000);
  expect(picked).toEqual({ ok: true, value: path });
}

test('a file chosen in the open dialog is bookmarked, read, and read again by its bookmark after a restart', async ({ world }) => {
  const chosen = join(world.dir, 'harbour notes.txt');
  const neverChosen = join(world.dir, 'private.txt');
  writeFileSync(chosen, 'The ship came in at dawn.\n');
  writeFileSync(neverChosen, 'not for the page');
  const expected = Buffer.from('The ship came in at dawn.\n').toString('base64');

  const first = await launch(world);
  await first.started();
  const refused = 'Reference file was not chosen in the file dialog';
  expect(await command(first.driver, 'reference_file_bookmark', { path: chosen })).toEqual({ ok: false, error: refused });

  await pickFromPage(world, first, chosen);
  const bookmark = await command(first.driver, 'reference_file_bookmark', { path: chosen });
  expect(bookmark.ok).toBe(true);
  const location = (bookmark as { value: string }).value;
  expect(location).toMatch(/^bookmark:[A-Za-z0-9+/]+=*$/);
  expect(await command(first.driver, 'read_reference_file', { path: location })).toEqual({ ok: true, value: expected });
  expect(await command(first.driver, 'read_reference_file', { path: chosen })).toEqual({ ok: true, value: expected });

  // Paths the writer never chose are neither bookmarked nor read, whatever the page names.
  for (const path of [neverChosen, '/etc/passwd']) {
    expect(await command(first.driver, 'reference_file_bookmark', { path })).toEqual({ ok: false, error: refused });
    expect(await command(first.driver, 'read_reference_file', { path })).toEqual({ ok: false, error: refused });
  }
  // A bookmark the page makes up for another file does not open.
  const forged = `bookmark:${Buffer.concat([Buffer.alloc(16), Buffer.from(neverChosen), Buffer.alloc(32)]).toString('base64')}`;
  expect(await command(first.driver, 'read_reference_file', { path: forged })).toEqual({ ok: false, error: 'Invalid bookmark' });
  await first.quit();

  // A new run knows no chosen paths, but the stored bookmark still opens the file.
  const again = await launch(world, { profile: first.profile });
  await again.started();
  expect(await command(again.driver, 'read_reference_file', { path: location })).toEqual({ ok: true, value: expected });
  expect(await command(again.driver, 'read_reference_file', { path: chosen })).toEqual({ ok: false, error: refused });
  await world.keepScreen(again);
  await again.quit();
});
