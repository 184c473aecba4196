// Dictation in the real program: the recogniser hears a recording of spoken English (the test build reads a WAV
// file in place of the microphone) and the words land in the open document as one undo step.

import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import {
  By, Key, byTestId, elementText, expect, launchOnboarded, openDocument, pressKeys, test, waitFor,
} from './tavrin';

const SPOKEN = '/usr/share/pocketsphinx/test/data/goforward.raw';

// Raw 16 kHz mono 16-bit samples wrapped as a WAV file, as a recorder saves them.
function writeWav(raw: string, wav: string): void {
  const data = readFileSync(raw);
  const header = Buffer.alloc(44);
  header.write('RIFF', 0);
  header.writeUInt32LE(36 + data.length, 4);
  header.write('WAVEfmt ', 8);
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20);
  header.writeUInt16LE(1, 22);
  header.writeUInt32LE(16000, 24);
  header.writeUInt32LE(32000, 28);
  header.writeUInt16LE(2, 32);
  header.writeUInt16LE(16, 34);
  header.write('data', 36);
  header.writeUInt32LE(data.length, 40);
  writeFileSync(wav, Buffer.concat([header, data]));
}

test('dictated words appear in the open document and one undo removes them', async ({ world }) => {
  test.skip(!existsSync(SPOKEN), 'pocketsphinx-testdata is not installed');
  const wav = join(world.dir, 'goforward.wav');
  writeWav(SPOKEN, wav);
  const tavrin = await launchOnboarded(world, { TAVRIN_TEST_SPEECH_WAV: wav, TZ: 'America/New_York' });
  const { driver } = tavrin;

  const editor = await openDocument(driver);
  // The caret at the end of the paragraph, where the words go.
  await editor.click();
  await pressKeys(driver, Key.CONTROL, Key.END);
  await driver.actions().sendKeys(' ').perform();

  const start = await byTestId(driver, 'dictation-start');
  expect(await start.getText()).toContain('Dictation');
  await start.click();
  await waitFor('the recognised words in the editor', async () =>
    /go forward ten meters/i.test(await elementText(driver, editor)), 60_000);
  await world.keepScreen(tavrin);
  // The recording ends; finishing saves and gives the editor its focus back.
  const finish = await driver.findElements(By.css('[data-testid="dictation-finish"]'));
  if (finish.length > 0) await finish[0].click().catch(() => undefined);
  await waitFor('dictation to end', async () => (await driver.findElements(By.css('[data-testid="dictation-start"]'))).length > 0, 30_000);
  expect(await elementText(driver, editor)).toMatch(/^The ship came in\. go forward ten meters/i);

  await editor.click();
  await pressKeys(driver, Key.CONTROL, 'z');
  await waitFor('one undo to remove the dictated words', async () => !/forward/i.test(await elementText(driver, editor)), 10_000);
  expect((await elementText(driver, editor)).trim()).toBe('The ship came in.');
  await world.keepScreen(tavrin);
  await tavrin.quit();
});

test('a language without a recogniser model says so in the dictation bar', async ({ world }) => {
  // Seoul's time zone makes Korean the dictation language; only English has a model here.
  const tavrin = await launchOnboarded(world, { TZ: 'Asia/Seoul' });
  const { driver } = tavrin;
  const editor = await openDocument(driver);
  const start = await byTestId(driver, 'dictation-start');
  expect(await start.getText()).toContain('ko-KR');
  await start.click();
  const bar = await byTestId(driver, 'dictation-bar');
  expect(await elementText(driver, bar)).toContain(
    'The automatically selected language is unavailable. Check speech recognition language support on your device.',
  );
  expect((await elementText(driver, editor)).trim()).toBe('The ship came in.');
  await world.keepScreen(tavrin);
  await tavrin.quit();
});
