// The disk fills while the writer writes: the profile lives on a small file system of its own, a file takes its
// last free block, a long passage is pasted and a sentence typed, and the header says at once that the device's
// storage is full; once the file goes, saving resumes by itself and everything written meanwhile is stored.
// Meanwhile the notice row keeps clear of the scrolled text, and the passage, one paragraph long enough to be
// drawn in runs, shows no word cut between two runs, at the test's window size and at 800×600.

import { readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';

import {
  type WebDriver, type World, captureDisplay, delay, expect, insertText, launchOnboarded, openDocument, resizeProgramWindow, run,
  saveState, storedBody, test, typeAtEnd, waitFor, xdotool,
} from './tavrin';

const catalogue = (language: string) => JSON.parse(
  readFileSync(join(__dirname, '..', '..', 'mobile', 'src', 'i18n', 'locales', language, 'frame.json'), 'utf8'),
) as { errors: { storage: { full: string } } };

// A file system of `size` mounted on a fresh profile folder, unmounted once the test's programs have ended;
// undefined where this machine lets nobody mount one.
async function smallProfile(world: World, size: string): Promise<string | undefined> {
  const profile = world.freshProfile();
  try {
    await run('mount', ['-t', 'tmpfs', '-o', `size=${size},mode=0700`, 'tmpfs', profile]);
  } catch (error) {
    world.log.note(`no small file system for the profile: ${String(error)}`);
    return undefined;
  }
  world.cleanup.add(() => run('umount', ['--lazy', profile]).then(() => undefined));
  return profile;
}

// Fills what is free on the profile's file system with one file and answers its path.
async function fillDisk(profile: string): Promise<string> {
  const filler = join(profile, 'filler');
  await run('sh', ['-c', `cat /dev/zero > '${filler}' 2>/dev/null; true`]);
  return filler;
}

// Where a word is cut between two runs of a long paragraph drawn one after the other: the end of the one and
// the start of the next.
const cutWords = (driver: WebDriver) => driver.executeScript<string[]>(`
  const runs = Array.from(document.querySelectorAll('[data-prose-layout-run]'));
  const cut = [];
  for (let index = 1; index < runs.length; index += 1) {
    const [before, after] = [runs[index - 1], runs[index]];
    if (before.nextSibling === after && !/\\s$/u.test(before.textContent)) {
      cut.push(before.textContent.slice(-10) + '|' + after.textContent.slice(0, 10));
    }
  }
  return cut;`);

// The notice row, its text and the first line of the document's text seen in the scrolling area (cut off at
// its top edge or not), as boxes in the page.
interface NoticeGeometry {
  readonly scrollTop: number;
  readonly edge: number;
  readonly notice: { top: number; bottom: number };
  readonly noticeText: { top: number; bottom: number };
  readonly line: { top: number; bottom: number } | null;
}
const noticeGeometry = (driver: WebDriver) => driver.executeScript<NoticeGeometry>(`
  const scroller = document.querySelector('.tavrin-prose-content');
  const notice = document.querySelector('[data-testid="editor-notice"]');
  const edge = scroller.getBoundingClientRect().top;
  const range = document.createRange();
  range.selectNodeContents(notice);
  const noticeText = range.getBoundingClientRect();
  const walker = document.createTreeWalker(document.querySelector('.ProseMirror'), NodeFilter.SHOW_TEXT);
  let line = null;
  for (let node = walker.nextNode(); node !== null && line === null; node = walker.nextNode()) {
    range.selectNodeContents(node);
    line = Array.from(range.getClientRects()).find((box) => box.height > 0 && box.bottom > edge + 1) ?? null;
  }
  const box = notice.getBoundingClientRect();
  return {
    scrollTop: scroller.scrollTop, edge,
    notice: { top: box.top, bottom: box.bottom }, noticeText: { top: noticeText.top, bottom: noticeText.bottom },
    line: line && { top: line.top, bottom: line.bottom },
  };`);

// The notice row takes room of its own: the visible part of the first line below it, and its text clear of the
// edge where the scrolled text is cut off.
async function expectNoticeClearOfText(driver: WebDriver, what: string): Promise<void> {
  const geometry = await noticeGeometry(driver);
  expect(geometry.scrollTop, `${what}: the editor is scrolled`).toBeGreaterThan(0);
  expect(geometry.line, `${what}: a line of text in view`).not.toBeNull();
  const seen = Math.max(geometry.line?.top ?? 0, geometry.edge);
  expect(geometry.notice.bottom, `${what}: ${JSON.stringify(geometry)}`).toBeLessThanOrEqual(seen + 0.5);
  expect(seen - geometry.noticeText.bottom, `${what}: ${JSON.stringify(geometry)}`).toBeGreaterThanOrEqual(4);
}

// Scrolls the text to the middle of the long paragraph, a line cut off at the top edge.
const scrollToMiddle = (driver: WebDriver) => driver.executeScript(`
  const scroller = document.querySelector('.tavrin-prose-content');
  scroller.scrollTop = Math.round(scroller.scrollHeight / 2) + 11;`);

for (const { lang, language, saved, typed, passage, longParagraph } of [
  {
    lang: 'en_US.UTF-8', language: 'en', saved: 'Saved on device', typed: [' The tide came in.', ' Nobody slept that night on the quay.'],
    passage: ' The lamps along the quay went out one by one.',
  },
  // The X server's typing of Hangul drops letters on a busy machine; what is tested here is the screen's language.
  // The passage pasted while the disk is full is Korean, some 270 kB: the storage refuses one of its blocks
  // outright, where the English one fails only at the commit. Once saving is back, another long paragraph of
  // Korean words is written too.
  {
    lang: 'ko_KR.UTF-8', language: 'ko', saved: '기기에 저장됨', typed: [' The gulls were quiet.', ' Nobody answered the second letter.'],
    passage: ' 부두를 따라 늘어선 등불이 하나씩 하나씩 꺼져 갔다.', longParagraph: ' 부두를 따라 늘어선 등불이 하나씩 하나씩 꺼져 갔다.',
  },
]) test(`${language}: a full disk is told at the first failed save, and saving resumes once space returns`, async ({ world }) => {
  test.setTimeout(300_000);
  const profile = await smallProfile(world, '96m');
  test.skip(profile === undefined, 'needs to mount a small file system for the profile (root)');
  const tavrin = await launchOnboarded(world, { LANG: lang }, profile);
  await tavrin.driver.executeScript(`localStorage.setItem('tavrin.preferences.app-language', arguments[0]);`, language);
  const editor = await openDocument(tavrin.driver);
  await editor.click();
  const first = await typeAtEnd(tavrin, typed[0]);
  await waitFor('the first sentence stored', async () => (await storedBody(tavrin.driver, 'doc-1')) === first, 30_000, 250);
  await waitFor('the header saying saved', async () => (await saveState(tavrin.driver)) === saved, 10_000, 250);

  const filler = await fillDisk(profile as string);
  const full = catalogue(language).errors.storage.full;
  // The files already hold room for a few small saves; a long passage pasted in, one paragraph of some
  // 90,000 characters, needs new blocks at once. Typed at its end, the text is scrolled when the notice shows.
  await insertText(tavrin.driver, passage.repeat(Math.ceil(90_000 / passage.length)));
  const written = await typeAtEnd(tavrin, typed[1]);
  const typedAt = Date.now();
  await waitFor('the header saying the storage is full', async () => (await saveState(tavrin.driver)) === full, 20_000, 100);
  world.log.note(`storage full told ${Date.now() - typedAt} ms after the last key`);
  await waitFor('the notice row', async () => (await tavrin.driver.executeScript<string>(
    `return document.querySelector('[data-testid="editor-notice"]')?.textContent ?? '';`)) === full, 10_000, 100);
  await captureDisplay(tavrin.desktop, join(world.dir, `disk-full-${language}.png`));
  await expectNoticeClearOfText(tavrin.driver, 'at the end of the text');
  expect(await storedBody(tavrin.driver, 'doc-1')).toBe(first);

  // The long paragraph is drawn in runs, and no word is cut between two of them.
  await waitFor('the long paragraph laid out in runs', async () => Number(await tavrin.driver.executeScript(
    `return document.querySelector('.ProseMirror')?.dataset.largeBlockRuns ?? '0';`)) > 2, 20_000, 250);
  expect(await cutWords(tavrin.driver)).toEqual([]);
  await scrollToMiddle(tavrin.driver);
  await delay(300);
  await expectNoticeClearOfText(tavrin.driver, 'in the middle of the text');
  await captureDisplay(tavrin.desktop, join(world.dir, `disk-full-middle-${language}.png`));
  await resizeProgramWindow(tavrin, 800, 600);
  await scrollToMiddle(tavrin.driver);
  // Laid out again for the narrower window.
  await delay(1_000);
  expect(await cutWords(tavrin.driver)).toEqual([]);
  await expectNoticeClearOfText(tavrin.driver, 'at 800×600');
  await captureDisplay(tavrin.desktop, join(world.dir, `disk-full-800-${language}.png`));

  rmSync(filler);
  const freedAt = Date.now();
  await waitFor('the second sentence stored', async () => (await storedBody(tavrin.driver, 'doc-1')) === written, 60_000, 250);
  await waitFor('the header saying saved again', async () => (await saveState(tavrin.driver)) === saved, 20_000, 250);
  world.log.note(`saved again ${Date.now() - freedAt} ms after space returned`);
  await delay(500);
  await captureDisplay(tavrin.desktop, join(world.dir, `space-back-${language}.png`));

  if (longParagraph !== undefined) {
    await xdotool(tavrin.desktop, 'key', '--clearmodifiers', 'ctrl+End', 'Return');
    await delay(500);
    await insertText(tavrin.driver, longParagraph.repeat(Math.ceil(90_000 / longParagraph.length)));
    await typeAtEnd(tavrin, ' The end.');
    await waitFor('the long paragraphs laid out in runs', async () => Number(await tavrin.driver.executeScript(
      `return document.querySelector('.ProseMirror')?.dataset.largeBlockRuns ?? '0';`)) > 60, 20_000, 250);
    await scrollToMiddle(tavrin.driver);
    await delay(300);
    expect(await cutWords(tavrin.driver)).toEqual([]);
    await captureDisplay(tavrin.desktop, join(world.dir, `long-paragraph-${language}.png`));

    // Typed where one run ends and the next begins, a letter lands there and is stored.
    const seam = await tavrin.driver.executeScript<[string, string]>(`
      const edge = document.querySelector('.tavrin-prose-content').getBoundingClientRect();
      const runs = Array.from(document.querySelectorAll('[data-prose-layout-run]'));
      const run = runs.find((next, index) => index > 0 && runs[index - 1].nextSibling === next
        && next.getBoundingClientRect().top > edge.top + 40 && next.getBoundingClientRect().top < edge.bottom - 40);
      getSelection().collapse(run.firstChild, 0);
      return [run.previousSibling.textContent.slice(-12), run.textContent.slice(0, 12)];`);
    await delay(300);
    await xdotool(tavrin.desktop, 'type', '--delay', '40', 'Z');
    const joined = `${seam[0]}Z${seam[1]}`;
    await waitFor('the letter typed at the seam shown', async () => (await tavrin.driver.executeScript<string>(
      "return document.querySelector('.ProseMirror').textContent;")).includes(joined), 10_000, 200);
    await waitFor('the letter typed at the seam stored', async () => (await storedBody(tavrin.driver, 'doc-1')).includes(joined), 30_000, 250);
  }
  await tavrin.quit();
});
