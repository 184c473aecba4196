// What WebDriver cannot reach: the shell's GTK menu bar, its accelerators and its dialogs, driven
// with xdotool on the test's own display (no other test's windows are there).

import { run, waitFor } from './processes';
import { type Desktop } from './desktop';
import type { Tavrin } from './program';

/** Runs xdotool with `args` on the desktop's display and gives its output. */
export async function xdotool(desktop: Desktop, ...args: string[]): Promise<string> {
  return run('xdotool', args, { env: desktop.env });
}

/** A visible top-level window of the program: its X id, its label (the shell's window label, kept
 * as the X window role: "main", "oauth-1", ...) and its title. */
export interface ProgramWindow {
  readonly id: string;
  readonly label: string;
  readonly title: string;
}

/** Every visible top-level window of the program `pid`. */
export async function programWindows(desktop: Desktop, pid: number): Promise<ProgramWindow[]> {
  const ids = (await xdotool(desktop, 'search', '--onlyvisible', '--pid', String(pid)).catch(() => '')).trim();
  const windows: ProgramWindow[] = [];
  for (const id of ids.split('\n').filter(Boolean)) {
    const role = await run('xprop', ['-id', id, 'WM_WINDOW_ROLE'], { env: desktop.env }).catch(() => '');
    const label = /= "(.*)"/.exec(role)?.[1];
    if (!label) continue;  // not one of the shell's windows (a menu, a tooltip)
    const title = (await xdotool(desktop, 'getwindowname', id).catch(() => '')).trim();
    windows.push({ id, label, title });
  }
  return windows.sort((a, b) => a.label.localeCompare(b.label));
}

/** The program's visible window labelled `label` ("main" for the main window), waited for up to `timeoutMs`. */
export async function programWindow(desktop: Desktop, pid: number, label = 'main', timeoutMs = 10_000): Promise<ProgramWindow> {
  return waitFor(`the window "${label}" of program ${pid}`, async () =>
    (await programWindows(desktop, pid)).find((window) => window.label === label), timeoutMs, 200);
}

/** Sizes the program's main window, menu bar included, to `width` by `height` at the display's corner, and waits
 * for the page to take the width. */
export async function resizeProgramWindow(tavrin: Tavrin, width: number, height: number): Promise<void> {
  const { desktop, pid, driver } = tavrin;
  const main = (await programWindow(desktop, pid)).id;
  await xdotool(desktop, 'windowmove', '--sync', main, '0', '0');
  await xdotool(desktop, 'windowsize', '--sync', main, String(width), String(height));
  await waitFor(`the page ${width} wide`, async () => (await driver.executeScript<number>('return innerWidth;')) === width, 10_000);
}

/** The X id of a visible top-level window titled exactly `title` on the desktop, waited for up to `timeoutMs`. */
export async function windowTitled(desktop: Desktop, title: string, timeoutMs = 10_000): Promise<string> {
  const pattern = `^${title.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`;
  return waitFor(`a window titled "${title}"`, async () => {
    const ids = (await xdotool(desktop, 'search', '--onlyvisible', '--name', pattern).catch(() => '')).trim();
    return ids.split('\n').filter(Boolean)[0];
  }, timeoutMs, 200);
}

/** Gives the keyboard to the X window `id` and presses each key combination in turn, as a person would
 * (e.g. "ctrl+q"; "F10" opens the menu bar, arrows and Return then choose an item). */
export async function pressOn(desktop: Desktop, id: string, ...combos: string[]): Promise<void> {
  await xdotool(desktop, 'windowactivate', '--sync', id);
  // XTEST keys (no --window): GTK ignores keys sent to a window as synthetic events.
  for (const combo of combos) await xdotool(desktop, 'key', '--clearmodifiers', combo);
}

/** Types `text` into whatever has the keyboard (a GTK dialog's entry, for instance). */
export async function typeOnDisplay(desktop: Desktop, text: string): Promise<void> {
  await xdotool(desktop, 'type', '--delay', '20', text);
}

/** Saves the whole display, window frames, menu bar and dialogs included, as a PNG at `file`. */
export async function captureDisplay(desktop: Desktop, file: string): Promise<string> {
  await run('import', ['-window', 'root', file], { env: desktop.env });
  return file;
}

/** Clicks with the real mouse at the page point (`x`, `y`) of the program's window `id`: the page fills the
 * window below its menu bar, so the point is moved by the part of the window the page does not cover. */
export async function clickOnPage(desktop: Desktop, id: string, page: { x: number; y: number; width: number; height: number }): Promise<void> {
  const geometry = await xdotool(desktop, 'getwindowgeometry', '--shell', id);
  const value = (name: string) => Number(new RegExp(`^${name}=(-?\\d+)`, 'm').exec(geometry)?.[1] ?? 'NaN');
  const x = value('WIDTH') - page.width + page.x;
  const y = value('HEIGHT') - page.height + page.y;
  await xdotool(desktop, 'windowactivate', '--sync', id);
  await xdotool(desktop, 'mousemove', '--window', id, '--sync', String(Math.round(x)), String(Math.round(y)), 'click', '1');
}
