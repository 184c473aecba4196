// Export in the real program: a book saved as text and as PDF through the shell's GTK save dialog, and a
// dismissed dialog that writes nothing.

import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';

import {
  By, type WebDriver, byTestId, expect, launchOnboarded, moveWithin, pressOn, programWindow, seedArrival, test, typeOnDisplay,
  waitFor, waitForText, xdotool,
} from './tavrin';

// The book menu's Export, then one of the sheet's formats: the shell's save dialog opens.
async function exportAs(driver: WebDriver, label: string): Promise<void> {
  await (await driver.wait(async () => (await driver.findElements(By.css('button[aria-label="Book menu"]')))[0], 20_000)).click();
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

test('a book titled in Hangul exports to a PDF whose text holds the Hangul, words kept whole', async ({ world }) => {
  const tavrin = await launchOnboarded(world);
  const { driver, desktop, pid } = tavrin;
  const body = '등대지기는 그날 밤 한 시간 일찍 등불을 켰다. '.repeat(12) + '\n\nThe keeper lit the lamp an hour early that night, as if the sea had told him something. '.repeat(4);
  const seeded = await driver.executeAsyncScript<string>(`const done = arguments[arguments.length - 1];
    const body = arguments[0];
    (async () => {
      const hooks = window.__TAVRIN_TEST_HOOKS__;
      while (!hooks.content) await new Promise((resolve) => setTimeout(resolve, 100));
      const store = await hooks.content();
      const at = '2026-03-01T09:00:00.000Z';
      await store.saveBook({ id: 'book-1', title: '바다의 노래', description: '', createdAt: at, updatedAt: at });
      await store.saveDocument({ id: 'doc-1', bookId: 'book-1', title: '첫 번째 장', body, imageAttachmentIds: [], createdAt: at, updatedAt: at });
    })().then(() => done('ok'), (error) => done(String(error)));`, body);
  expect(seeded).toBe('ok');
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
  // Lines end between words: every word of the page is a word of the document.
  const words = new Set(`첫 번째 장 ${body}`.split(/\s+/));
  const lines = text.split(/[\n\f]/).filter((line) => line.trim() !== '' && !/^\d+ \/ \d+$/.test(line.trim()));
  expect(lines.length).toBeGreaterThan(8);
  for (const line of lines) for (const word of line.trim().split(/\s+/)) expect(words).toContain(word);
  execFileSync('pdftoppm', ['-r', '60', '-png', '-f', '1', '-l', '1', pdf, join(world.dir, 'pdf-page')]);
  await world.keepScreen(tavrin);
});
