// One program per profile: a second start on the profile a running program holds hands its request over (the
// running program's window comes forward) and ends, leaving the library to the program that has it; when that
// program does not answer, the start says so in the writer's language and ends.

import { spawn } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

import {
  By, type Desktop, captureDisplay, delay, expect, launchOnboarded, openDocument, paths, programWindow, saveState, storedBody, test,
  typeInto, waitFor, xdotool,
} from './tavrin';

interface Ended {
  readonly status: number | null;
  readonly output: string;
}

// The test build started again on `profile` outside WebDriver, as a person starts the program a second time.
function startAgain(desktop: Desktop, profile: string, env: Record<string, string> = {}): { pid: number; ended: Promise<Ended> } {
  const child = spawn(paths.testProgram, [], {
    env: { ...desktop.env, TAVRIN_DATA_DIR: profile, ASAN_OPTIONS: 'detect_leaks=0', LANG: 'en_US.UTF-8', ...env },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  child.stdout.on('data', (chunk: Buffer) => (output += chunk.toString()));
  child.stderr.on('data', (chunk: Buffer) => (output += chunk.toString()));
  const ended = new Promise<Ended>((resolve) => child.once('exit', (status) => resolve({ status, output })));
  return { pid: child.pid ?? 0, ended };
}

async function withinMs<T>(promise: Promise<T>, ms: number, what: string): Promise<T> {
  let timer: NodeJS.Timeout | undefined;
  try {
    return await Promise.race([promise, new Promise<never>((_, reject) => {
      timer = setTimeout(() => reject(new Error(`${what} within ${ms} ms`)), ms);
    })]);
  } finally {
    clearTimeout(timer);
  }
}

test('a second start on the same profile brings the running program forward and leaves its library whole', async ({ world }) => {
  test.setTimeout(300_000);
  const first = await launchOnboarded(world);
  const { driver, desktop, pid, profile } = first;
  const editor = await openDocument(driver);
  await typeInto(driver, editor, ' The first program wrote this.');
  await waitFor('the first sentence saved', async () =>
    (await saveState(driver)) === 'Saved on device' && (await storedBody(driver, 'doc-1')).includes('The first program wrote this.'), 30_000);

  // The main window is put away; the second start brings it back and ends without opening the library.
  const main = await programWindow(desktop, pid);
  await xdotool(desktop, 'windowminimize', '--sync', main.id);
  const second = startAgain(desktop, profile);
  const ended = await withinMs(second.ended, 30_000, 'the second start did not end');
  expect(ended.status).toBe(0);
  expect(ended.output).toContain('already running on this profile');
  await waitFor('the first program\'s window in front again', async () =>
    (await xdotool(desktop, 'getactivewindow').catch(() => '')).trim() === main.id, 10_000);
  await world.keepScreen(first);

  // The first program goes on writing its library.
  await driver.findElement(By.css('.ProseMirror')).click();
  await typeInto(driver, await driver.findElement(By.css('.ProseMirror')), ' And then some more.');
  await waitFor('the second sentence saved', async () =>
    (await storedBody(driver, 'doc-1')).includes('And then some more.'), 30_000);

  // A program that does not answer (stopped here): a start waits for it, says so and ends.
  for (const [lang, text] of [['en_US.UTF-8', 'is not answering'], ['ko_KR.UTF-8', '응답하지 않습니다']] as const) {
    process.kill(pid, 'SIGSTOP');
    const dialogs = join(world.dir, `dialogs-${lang}.log`);
    const stuck = startAgain(desktop, profile, { LANG: lang, TAVRIN_TEST_DIALOG_LOG: dialogs });
    try {
      const dialog = await waitFor('the notice of the start that was not answered', async () =>
        (await xdotool(desktop, 'search', '--onlyvisible', '--pid', String(stuck.pid)).catch(() => '')).trim().split('\n').filter(Boolean)[0],
      30_000, 250);
      await delay(500);
      await captureDisplay(desktop, join(world.dir, `not-answering-${lang.slice(0, 2)}.png`));
      expect(existsSync(dialogs) ? readFileSync(dialogs, 'utf8') : '').toContain(text);
      await xdotool(desktop, 'windowactivate', '--sync', dialog);
      await xdotool(desktop, 'key', '--clearmodifiers', 'Return');
      const answer = await withinMs(stuck.ended, 15_000, 'the start that was not answered did not end');
      expect(answer.status).toBe(1);
      expect(answer.output).toContain('does not answer');
    } finally {
      process.kill(pid, 'SIGCONT');
    }
  }

  // Both sentences are in the library, and its database is whole, after a quit and a new start.
  await first.quit();
  const again = await launchOnboarded(world, {}, profile);
  await waitFor('the document after the restart', async () => {
    const body = await storedBody(again.driver, 'doc-1');
    return body.includes('The first program wrote this.') && body.includes('And then some more.');
  }, 30_000);
  const integrity = await again.driver.executeAsyncScript<string>(`const done = arguments[arguments.length - 1];
    window.__TAVRIN_TEST_HOOKS__.database.getAllAsync('PRAGMA integrity_check')
      .then((rows) => done(rows.map((row) => row.integrity_check).join(',')), (error) => done(String(error)));`);
  expect(integrity).toBe('ok');
  await again.quit();
});
