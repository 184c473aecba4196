// The disk fills while the writer writes: the profile lives on a small file system of its own, a file takes its
// last free block, a long passage is pasted and a sentence typed, and the header says at once that the device's
// storage is full; once the file goes, saving resumes by itself and everything written meanwhile is stored.

import { readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';

import {
  type World, captureDisplay, delay, expect, insertText, launchOnboarded, openDocument, run, saveState, storedBody, test, typeAtEnd,
  waitFor,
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

for (const { lang, language, saved, typed } of [
  { lang: 'en_US.UTF-8', language: 'en', saved: 'Saved on device', typed: [' The tide came in.', ' Nobody slept that night on the quay.'] },
  // The X server's typing of Hangul drops letters on a busy machine; what is tested here is the screen's language.
  { lang: 'ko_KR.UTF-8', language: 'ko', saved: '기기에 저장됨', typed: [' The gulls were quiet.', ' Nobody answered the second letter.'] },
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
  // The files already hold room for a few small saves; a long passage pasted in needs new blocks at once.
  await insertText(tavrin.driver, ' The lamps along the quay went out one by one.'.repeat(2_000));
  const written = await typeAtEnd(tavrin, typed[1]);
  const typedAt = Date.now();
  await waitFor('the header saying the storage is full', async () => (await saveState(tavrin.driver)) === full, 20_000, 100);
  world.log.note(`storage full told ${Date.now() - typedAt} ms after the last key`);
  await captureDisplay(tavrin.desktop, join(world.dir, `disk-full-${language}.png`));
  expect(await storedBody(tavrin.driver, 'doc-1')).toBe(first);

  rmSync(filler);
  const freedAt = Date.now();
  await waitFor('the second sentence stored', async () => (await storedBody(tavrin.driver, 'doc-1')) === written, 60_000, 250);
  await waitFor('the header saying saved again', async () => (await saveState(tavrin.driver)) === saved, 20_000, 250);
  world.log.note(`saved again ${Date.now() - freedAt} ms after space returned`);
  await delay(500);
  await captureDisplay(tavrin.desktop, join(world.dir, `space-back-${language}.png`));
  await tavrin.quit();
});
