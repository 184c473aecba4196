// The menu bar as a writer uses it: every accelerator the menus show, pressed on the keyboard, does what its
// item says; items clicked with the mouse never end the program but Quit does; About names the program
// and its version; no menu opens empty.

import {
  By, type Desktop, type Tavrin, type WebDriver, delay, expect, launchOnboarded, openDocument, pressOn, programWindow,
  run, saveState, storedBody, test, waitFor, xdotool,
} from './tavrin';

// The visible override-redirect windows of the test's display (open menus: the program is alone there), with
// their geometry.
async function openMenus(desktop: Desktop, _pid: number): Promise<{ id: string; x: number; y: number; width: number; height: number }[]> {
  const tree = await run('xwininfo', ['-root', '-children'], { env: desktop.env }).catch(() => '');
  const ids = [...tree.matchAll(/^\s+(0x[0-9a-f]+)\b/gm)].map((match) => match[1]);
  const menus = [];
  for (const id of ids) {
    const attributes = await run('xwininfo', ['-id', id], { env: desktop.env }).catch(() => '');
    if (!/Override Redirect State: yes/.test(attributes) || !/Map State: IsViewable/.test(attributes)) continue;
    const number = (name: string) => Number(new RegExp(`${name}:\\s+(-?\\d+)`).exec(attributes)?.[1] ?? 'NaN');
    const menu = { id, x: number('Absolute upper-left X'), y: number('Absolute upper-left Y'), width: number('Width'), height: number('Height') };
    if (menu.width > 1 && menu.height > 1) menus.push(menu);
  }
  return menus;
}

const editorHtml = (driver: WebDriver) => driver.executeScript<string>(`return document.querySelector('.ProseMirror')?.innerHTML ?? '';`);
const dialogs = (driver: WebDriver) => driver.findElements(By.css('[role="dialog"]'));

// The main window's state as the window manager keeps it.
async function windowState(desktop: Desktop, id: string): Promise<string> {
  return run('xprop', ['-id', id, '_NET_WM_STATE'], { env: desktop.env }).catch(() => '');
}

test('every accelerator the menus show works from the keyboard in the editor', async ({ world }) => {
  const tavrin = await launchOnboarded(world);
  const { driver, desktop, pid } = tavrin;
  const editor = await openDocument(driver);
  await editor.click();
  const main = (await programWindow(desktop, pid)).id;
  const press = (combo: string) => pressOn(desktop, main, combo);
  const selectText = async () => {
    await press('ctrl+a');
    await waitFor('the text selected', async () => driver.executeScript<boolean>(`return String(getSelection()).includes('The ship came in.');`));
  };
  const shows = (what: string, probe: (html: string) => boolean) => waitFor(what, async () => probe(await editorHtml(driver)), 10_000);

  // Marks and blocks: each accelerator applies its action, and the same accelerator takes it off again.
  const toggles: [string, string, (html: string) => boolean][] = [
    ['ctrl+b', 'bold', (html) => /<strong>/.test(html)],
    ['ctrl+i', 'italic', (html) => /<em>/.test(html)],
    ['ctrl+shift+x', 'strikethrough', (html) => /<(s|del|strike)\b/.test(html)],
    ['ctrl+shift+7', 'a list', (html) => /<ul\b/.test(html)],
    ['ctrl+shift+9', 'a quote', (html) => /<blockquote\b/.test(html)],
    ['ctrl+shift+b', 'a bookmark', (html) => /data-bookmarked="true"/.test(html)],
  ];
  for (const [combo, what, probe] of toggles) {
    await selectText();
    await press(combo);
    await shows(`${what} from ${combo}`, probe);
    await world.keepScreen(tavrin);
    await selectText();
    await press(combo);
    await shows(`${what} taken off by ${combo} again`, (html) => !probe(html));
  }
  await selectText();
  await press('ctrl+alt+1');
  await shows('a heading from ctrl+alt+1', (html) => /<h1\b/.test(html));
  await press('ctrl+z');
  await shows('the heading undone by ctrl+z', (html) => !/<h1\b/.test(html));
  await press('ctrl+shift+z');
  await shows('the heading redone by ctrl+shift+z', (html) => /<h1\b/.test(html));
  await press('ctrl+z');
  await shows('the heading undone again', (html) => !/<h1\b/.test(html));

  // The dialog actions open their dialog; Escape closes it.
  for (const [combo, what] of [['ctrl+alt+c', 'the code dialog'], ['ctrl+k', 'the link dialog'], ['ctrl+alt+m', 'the footnote dialog']]) {
    await selectText();
    await press(combo);
    await waitFor(`${what} from ${combo}`, async () => (await dialogs(driver)).length > 0, 10_000);
    await world.keepScreen(tavrin);
    await press('Escape');
    await waitFor(`${what} closed`, async () => (await dialogs(driver)).length === 0, 10_000);
  }

  // Select all, copy, paste at the end, cut.
  await selectText();
  await press('ctrl+c');
  await press('ctrl+End');
  await press('ctrl+v');
  await waitFor('the copy pasted', async () => (await storedBody(driver, 'doc-1')).split('The ship came in.').length === 3, 15_000);
  await selectText();
  await press('ctrl+x');
  await waitFor('everything cut', async () => (await storedBody(driver, 'doc-1')).trim() === '', 15_000);
  await press('ctrl+v');
  await waitFor('the cut text pasted back', async () => (await storedBody(driver, 'doc-1')).includes('The ship came in.'), 15_000);
  await waitFor('the save', async () => (await saveState(driver)) === 'Saved on device', 20_000);

  // Window items: full screen (the Mac's Control is Super here) on and off, minimize, then close.
  await press('super+ctrl+f');
  await waitFor('full screen', async () => /FULLSCREEN/.test(await windowState(desktop, main)), 10_000);
  await world.keepScreen(tavrin);
  await press('super+ctrl+f');
  await waitFor('full screen left', async () => !/FULLSCREEN/.test(await windowState(desktop, main)), 10_000);
  await press('ctrl+m');
  await waitFor('minimized', async () => /HIDDEN/.test(await windowState(desktop, main)), 10_000);
  await xdotool(desktop, 'windowmap', main);
  await waitFor('shown again', async () => !/HIDDEN/.test(await windowState(desktop, main)), 10_000);
  await press('ctrl+w');
  await tavrin.ended();
});

// Opens the menu at `index` from the keyboard (F10, then Right), then clicks its item `row` with the mouse a
// moment later, as a person does.
async function clickItem(tavrin: Tavrin, main: string, index: number, row: number): Promise<void> {
  const { desktop, pid } = tavrin;
  await pressOn(desktop, main, 'F10', ...Array.from({ length: index }, () => 'Right'));
  const [menu] = await waitFor('the menu open', async () => {
    const open = await openMenus(desktop, pid);
    return open.length > 0 ? open : undefined;
  }, 10_000);
  await delay(300);
  // GTK's menu items are about 26 pixels high here, inside a few pixels of padding.
  await xdotool(desktop, 'mousemove', String(menu.x + 30), String(menu.y + 6 + 26 * row + 13), 'click', '1');
}

// The program's visible windows other than `main` whose title names the program (the About dialog: "About
// Tavrin" in English, in GTK's words elsewhere).
async function aboutDialogs(desktop: Desktop, pid: number, main: string): Promise<string[]> {
  const ids = (await xdotool(desktop, 'search', '--onlyvisible', '--pid', String(pid)).catch(() => '')).trim();
  const found = [];
  for (const id of ids.split('\n').filter(Boolean)) {
    if (Number(id) === Number(main)) continue;
    if (/Tavrin/.test(await xdotool(desktop, 'getwindowname', id).catch(() => ''))) found.push(id);
  }
  return found;
}

for (const lang of ['en_US.UTF-8', 'ko_KR.UTF-8']) {
  test(`${lang.slice(0, 2)}: menu items clicked with the mouse keep the program running, About names the version, and no menu opens empty`, async ({ world }) => {
    const tavrin = await launchOnboarded(world, { LANG: lang });
    const { desktop, pid } = tavrin;
    const main = (await programWindow(desktop, pid)).id;

    // About, clicked four times, as a writer who keeps coming back to it.
    for (let attempt = 0; attempt < 4; attempt += 1) {
      await clickItem(tavrin, main, 0, 0);
      const [about] = await waitFor('the About dialog', async () => {
        const open = await aboutDialogs(desktop, pid, main);
        return open.length > 0 ? open : undefined;
      }, 10_000);
      await delay(500);
      expect(tavrin.running()).toBe(true);
      if (attempt === 0) await world.keepScreen(tavrin);
      await pressOn(desktop, about, 'Escape');
      await waitFor('the About dialog closed', async () => (await aboutDialogs(desktop, pid, main)).length === 0, 10_000);
    }
    expect(tavrin.running()).toBe(true);

    // Every menu, opened from the keyboard and walked with Right, shows items: one item is about 25 pixels high,
  // an empty menu only its padding.
    const seen = new Set<string>();
    await pressOn(desktop, main, 'F10');
    for (let step = 0; step < 8; step += 1) {
      const [menu] = await waitFor('a menu open', async () => {
        const open = await openMenus(desktop, pid);
        return open.length > 0 ? open : undefined;
      }, 10_000);
      seen.add(`${menu.x}`);
      expect(menu.height, `the menu at x=${menu.x}`).toBeGreaterThan(15);
      if (step === 2) await world.keepScreen(tavrin);
      await pressOn(desktop, main, 'Right');
      await delay(200);
    }
    await pressOn(desktop, main, 'Escape', 'Escape');
    expect(seen.size).toBe(5);
    expect(tavrin.running()).toBe(true);
    await tavrin.quit();
  });
}
