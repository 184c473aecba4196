// The page's process ends under the writer (the engine's renderer crashed): the window loads the page again
// and the editor offers what was typed and not saved yet, from its recovery record.

import { join } from 'node:path';

import {
  captureDisplay, childProcesses, delay, expect, launchOnboarded, openDocument, programWindow, saveState, storedBody, test,
  waitFor, xdotool,
} from './tavrin';

// "in." of the saved sentence is taken back and the sentence goes on, so the recovery both removes and adds.
const TYPED = 'ashore. Then the lamps went out one by one along the quay.';
const RECOVERED = `The ship came ${TYPED}`;
const WATCHING = 'tavrin.test.watch-recovery';

// WebKitWebDriver ends its session when the page's process ends, so the page after the new load is watched from
// inside: once the flag is set, a load that shows the recovery prompt notes what it showed (read after the next
// start) and puts the focus on its first button, for the writer's key; once the prompt is gone, the editor is kept
// from the focus, so further keys change nothing.
const WATCH = `
if (localStorage.getItem('${WATCHING}') === '1') {
  let prompted = false;
  let answered = false;
  new MutationObserver(() => {
    const prompt = document.querySelector('[data-testid="recovery-prompt"]');
    const saved = document.querySelector('[data-testid="recovery-saved"]');
    const unsaved = document.querySelector('[data-testid="recovery-unsaved"]');
    if (prompt && saved && unsaved) {
      if (!prompted) localStorage.setItem('${WATCHING}.seen', JSON.stringify({ heading: prompt.querySelector('h2')?.textContent ?? '',
        saved: saved.textContent, unsaved: unsaved.textContent }));
      prompted = true;
      const restore = prompt.querySelector('article button');
      if (restore && document.activeElement !== restore) restore.focus();
    } else if (prompted && !answered) {
      answered = true;
      localStorage.setItem('${WATCHING}', '0');
      if (document.activeElement instanceof HTMLElement) document.activeElement.blur();
      document.addEventListener('focusin', (event) => event.target instanceof HTMLElement && event.target.blur());
    }
  }).observe(document, { subtree: true, childList: true });
}`;

for (const { lang, heading, stored, saving } of [
  { lang: 'en_US.UTF-8', heading: 'Recover unsaved changes', stored: 'Saved on device', saving: 'Saving…' },
  { lang: 'ko_KR.UTF-8', heading: '저장되지 않은 변경 사항 복구', stored: '기기에 저장됨', saving: '저장 중…' },
]) test(`${lang.slice(0, 2)}: a crash of the page's process brings the page back, offering what was typed`, async ({ world }) => {
  test.setTimeout(240_000);
  const tavrin = await launchOnboarded(world, { LANG: lang }, undefined, [], WATCH);
  const { driver, desktop, pid, profile } = tavrin;
  // The writer's language, as the language setting stores it.
  await driver.executeScript(`localStorage.setItem('tavrin.preferences.app-language', arguments[0]);`, lang.slice(0, 2));
  await driver.navigate().refresh();
  await tavrin.started();
  const editor = await openDocument(driver);
  await waitFor('the document saved once', async () => (await saveState(driver)) === stored, 30_000);
  // A long save holds the library's database from here on (as one of a long document does for seconds): what is
  // typed now reaches only the recovery record.
  await driver.executeScript(`window.__TAVRIN_TEST_HOOKS__.database.withExclusiveTransactionAsync(() => new Promise(() => {}));`);
  await editor.click();
  const main = await programWindow(desktop, pid);
  await xdotool(desktop, 'windowactivate', '--sync', main.id);
  await xdotool(desktop, 'key', '--clearmodifiers', 'ctrl+End', 'BackSpace', 'BackSpace', 'BackSpace');
  await xdotool(desktop, 'type', '--delay', '30', TYPED);
  await waitFor('the typed sentence on screen', async () =>
    (await driver.executeScript<string>("return document.querySelector('.ProseMirror').textContent;")).endsWith(RECOVERED), 20_000);
  await delay(1_500);
  expect(await saveState(driver)).toBe(saving);
  await driver.executeScript(`localStorage.setItem('${WATCHING}', '1');`);

  const pages = childProcesses(pid).filter((child) => child.name === 'WebKitWebProces');
  expect(pages.length).toBeGreaterThan(0);
  for (const page of pages) process.kill(page.pid, 'SIGKILL');

  // The window shows the application again, in the editor's route, offering what the recovery record holds. The
  // writer restores the draft (the focus is on its button once the prompt shows).
  const versionCalls = async () => (await tavrin.backend.calls())['/app-version.json'] ?? 0;
  const before = await versionCalls();
  await waitFor('a new page process', () => childProcesses(pid).some((child) =>
    child.name === 'WebKitWebProces' && !pages.some((page) => page.pid === child.pid)), 30_000, 250);
  await waitFor('the page loaded again asking for updates', async () => (await versionCalls()) > before, 60_000, 500);
  await delay(6_000);
  await captureDisplay(desktop, join(world.dir, `recovery-after-crash-${lang.slice(0, 2)}.png`));
  for (let press = 0; press < 10; press += 1) {
    await xdotool(desktop, 'windowactivate', '--sync', main.id);
    await xdotool(desktop, 'key', '--clearmodifiers', 'Return');
    await delay(2_000);
  }
  await tavrin.quit();

  // The prompt showed the saved and the recovered passages side by side (restoring takes "in." out of the saved
  // text), and the next start finds the restored sentence in the library and nothing left to recover.
  const again = await launchOnboarded(world, { LANG: lang }, profile);
  const seen = await again.driver.executeScript<string | null>(`return localStorage.getItem('${WATCHING}.seen');`);
  expect(JSON.parse(seen ?? 'null')).toEqual({ heading, saved: 'The ship came in.', unsaved: RECOVERED });
  expect(await storedBody(again.driver, 'doc-1')).toBe(RECOVERED);
  const recoveries = await again.driver.executeAsyncScript<number>(`const done = arguments[arguments.length - 1];
    window.__TAVRIN_TEST_HOOKS__.content().then((store) => store.listEditorV2Recoveries('doc-1'))
      .then((list) => done(list.length), (error) => done(String(error)));`);
  expect(recoveries).toBe(0);
  await again.quit();
});
