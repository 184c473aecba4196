// Export in the real program: a book saved as text and as PDF through the shell's GTK save dialog, and a
// dismissed dialog that writes nothing.

import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';

import {
  By, type WebDriver, byTestId, clickWhenFree, expect, launchOnboarded, moveWithin, pressOn, programWindow, seedArrival, seedBook, test,
  typeOnDisplay, waitFor, waitForText, xdotool,
} from './tavrin';

// The book menu's Export, then one of the sheet's formats: the shell's save dialog opens.
async function exportAs(driver: WebDriver, label: string): Promise<void> {
  // The last export's sheet may still be closing over the button.
  await clickWhenFree(async () => driver.findElement(By.css('button[aria-label="Book menu"]')));
  const menu = await byTestId(driver, 'book-menu');
  await (await menu.findElement(By.xpath('.//*[normalize-space(text())="Export"]'))).click();
  const option = await driver.wait(async () => (await driver.findElements(By.xpath(`//*[normalize-space(text())="${label}"]`)))[0], 10_000);
  await option.click();
}

// Chooses `path` in the save dialog that the page opened.
async function saveAt(desktop: Parameters<typeof pressOn>[0], pid: number, path: string, timeoutMs = 20_000): Promise<void> {
  const dialog = await programWindow(desktop, pid, 'GtkFileChooserDialog', timeoutMs);
  // A full path typed into the name field saves there.
  await pressOn(desktop, dialog.id, 'ctrl+a');
  await typeOnDisplay(desktop, path);
  await xdotool(desktop, 'key', '--clearmodifiers', 'Return');
}

test('a book saved as text and as PDF through the GTK save dialog; a cancelled dialog writes nothing', async ({ world }) => {
  const tavrin = await launchOnboarded(world);
  const { driver, desktop, pid } = tavrin;
  await seedArrival(driver, 'The ship came in. 🙂', [{ id: 'doc-2', title: '두 번째', body: 'The ferry left at dawn.' }]);
  await moveWithin(driver, '/book/book-1');
  await waitForText(driver, 'The ferry left at dawn.');

  const folder = join(world.dir, 'exports');
  mkdirSync(folder, { recursive: true });
  const target = join(folder, 'Harbour book.txt');

  await exportAs(driver, 'Text (.txt)');
  // GTK names its file chooser's window role; the dialog proposes the book's title as the file name.
  await programWindow(desktop, pid, 'GtkFileChooserDialog', 20_000);
  await world.keepScreen(tavrin);
  await saveAt(desktop, pid, target);
  await waitFor('the exported file', async () => existsSync(target) && readFileSync(target, 'utf8').includes('dawn'), 20_000);
  const text = readFileSync(target, 'utf8');
  expect(text).toContain('Arrival');
  expect(text).toContain('The ship came in. 🙂');
  expect(text).toContain('두 번째');
  expect(text).toContain('The ferry left at dawn.');
  await waitForText(driver, 'Saved.');
  await world.keepScreen(tavrin);

  // The PDF embeds the text font from the stand-in and the emoji font from the program's own assets.
  const pdf = join(folder, 'Harbour.pdf');
  await exportAs(driver, 'PDF');
  // The fonts are megabytes: the dialog opens once the PDF is made.
  await saveAt(desktop, pid, pdf, 90_000).catch(async (error: Error) => {
    const notices = await driver.findElements(By.css('[data-testid="reading-notice"]'));
    throw new Error(`${error.message}; the screen said: ${notices.length > 0 ? await notices[0].getText() : 'nothing'}`);
  });
  await waitFor('the exported PDF', async () => existsSync(pdf) && statSync(pdf).size > 0 && readFileSync(pdf, 'latin1').includes('%%EOF'), 60_000);
  const pages = execFileSync('pdftotext', ['-raw', '-enc', 'UTF-8', pdf, '-'], { encoding: 'utf8' }).split('\f').slice(0, -1);
  expect(pages).toHaveLength(2);
  expect(pages[0]).toContain('The ship came in. 🙂');
  expect(pages[0]).toContain('1 / 2');
  expect(pages[1]).toContain('두 번째');
  expect(pages[1]).toContain('2 / 2');

  await exportAs(driver, 'Text (.txt)');
  const again = await programWindow(desktop, pid, 'GtkFileChooserDialog', 20_000);
  await pressOn(desktop, again.id, 'Escape');
  await waitForText(driver, 'Saving was cancelled.');
  await waitFor('the dialog to close', async () => {
    const ids = (await xdotool(desktop, 'search', '--onlyvisible', '--pid', String(pid)).catch(() => '')).trim();
    return !ids.split('\n').includes(again.id);
  }, 10_000);
  expect(readdirSync(folder).sort()).toEqual(['Harbour book.txt', 'Harbour.pdf']);
  expect(readFileSync(target, 'utf8')).toBe(text);
  await world.keepScreen(tavrin);
});

test('a book titled in Hangul exports to a small PDF of font subsets whose text holds every script, words kept whole', async ({ world }) => {
  const tavrin = await launchOnboarded(world);
  const { driver, desktop, pid } = tavrin;
  // Korean and English set by the Korean text font; Japanese, whose Han and Kana it lacks, by the fall-back face.
  const japanese = '句読点の前では改行しません。';
  const body = '등대지기는 그날 밤 한 시간 일찍 등불을 켰다. '.repeat(12) +
    '\n\nThe keeper lit the lamp an hour early that night, as if the sea had told him something. '.repeat(4) + `\n\n${japanese}`;
  await seedBook(driver, { title: '바다의 노래' }, [{ id: 'doc-1', title: '첫 번째 장', body }]);
  await moveWithin(driver, '/book/book-1');
  await waitForText(driver, '첫 번째 장');

  const folder = join(world.dir, 'exports');
  mkdirSync(folder, { recursive: true });
  // The name is typed into the dialog key by key, which Hangul cannot be without an input method.
  const pdf = join(folder, 'sea-song.pdf');
  await exportAs(driver, 'PDF');
  await saveAt(desktop, pid, pdf, 90_000);
  await waitFor('the exported PDF', async () => existsSync(pdf) && statSync(pdf).size > 0 && readFileSync(pdf, 'latin1').includes('%%EOF'), 60_000);
  const text = execFileSync('pdftotext', ['-raw', '-enc', 'UTF-8', pdf, '-'], { encoding: 'utf8' });
  expect(text).toContain('첫 번째 장');
  expect(text).toContain('The keeper lit the lamp');
  expect(text).toContain(japanese);
  // Lines end between words: every word of the page is a word of the document.
  const words = new Set(`첫 번째 장 ${body}`.split(/\s+/));
  const lines = text.split(/[\n\f]/).filter((line) => line.trim() !== '' && !/^\d+ \/ \d+$/.test(line.trim()));
  expect(lines.length).toBeGreaterThan(8);
  for (const line of lines) for (const word of line.trim().split(/\s+/)) expect(words).toContain(word);
  // Each face embedded as a subset of what the pages draw: the whole Korean font alone is 4.7 MB.
  const fonts = execFileSync('pdffonts', [pdf], { encoding: 'utf8' }).trim().split('\n').slice(2).map((line) => line.trim().split(/\s+/));
  world.log.note(`PDF of ${statSync(pdf).size} bytes, fonts:\n${fonts.map((row) => row.join(' ')).join('\n')}`);
  expect(fonts.map(([name]) => name.replace(/^[A-Z]{6}\+/, '')).sort()).toEqual(['DroidSansFallback', 'NanumGothic']);
  for (const [name, ...rest] of fonts) {
    expect(name).toMatch(/^[A-Z]{6}\+/);
    // emb, sub and uni: embedded, a subset, with a map back to the text.
    expect(rest.slice(-5, -2)).toEqual(['yes', 'yes', 'yes']);
  }
  expect(statSync(pdf).size).toBeLessThan(60_000);
  execFileSync('pdftoppm', ['-r', '60', '-png', '-f', '1', '-l', '1', pdf, join(world.dir, 'pdf-page')]);
  await world.keepScreen(tavrin);
});
