// The one module a real-program test imports: the `test` function with its fixtures, and every
// helper for driving the program. See "Real-program tests" in e2e/README.md.
//
//   import { test, expect, screenText } from './tavrin';
//
//   test('the library opens', async ({ tavrin }) => {
//     expect(await screenText(tavrin.driver)).toContain('Library');
//   });
//
// Fixtures:
//   world   everything the test runs in (folder, log, desktop, backend stand-in); stopped at the end,
//           with a screenshot of the last screen of every program the test launched.
//   tavrin  the test build, started through WebDriver on a fresh profile with `--automation`, its
//           first screen settled.

import { existsSync, readdirSync, rmSync } from 'node:fs';
import { basename, join } from 'node:path';

import { expect, test as base, type TestInfo } from '@playwright/test';

import { type Tavrin, World, launch, paths } from './program';
import { captureDisplay } from './xdotool';

export { expect };
export { By, Key, until, type WebDriver, type WebElement } from 'selenium-webdriver';
export { type Backend } from './backend';
export { type Desktop } from './desktop';
export { delay, run, waitFor } from './processes';
export { LINK_PREVIEW_HOSTS, type LaunchOptions, type Tavrin, World, childProcesses, killProcessTree, launch, paths, withTimeout } from './program';
export * from './glyphs';
export * from './library';
export * from './screen';
export * from './xdotool';

/** The fixtures of a real-program test. */
export interface TavrinFixtures {
  /** The test's folder under build/webdriver/, its desktop and backend stand-in. */
  world: World;
  /** The program on a fresh profile, driven through WebDriver, its first screen settled (launched
   * when the test asks for it). */
  tavrin: Tavrin;
}

/** `test` of Playwright's runner with the real-program fixtures; use it like Playwright's own. */
export const test = base.extend<TavrinFixtures>({
  // eslint-disable-next-line no-empty-pattern
  world: async ({}, use, testInfo) => {
    const world = new World(join(paths.output, folderName(testInfo)));
    try {
      await use(world);
    } finally {
      try {
        await keepLastScreens(world, testInfo);
      } finally {
        await world.close();
        await testInfo.attach('log', { path: world.log.file, contentType: 'text/plain' });
      }
    }
  },
  tavrin: async ({ world }, use) => {
    const tavrin = await launch(world);
    await tavrin.started();
    await use(tavrin);
  },
});

// One folder per test, named after its file and title, emptied before the test runs.
function folderName(testInfo: TestInfo): string {
  const title = testInfo.titlePath.slice(1).join(' ');
  const name = `${basename(testInfo.file).replace(/\.wd\.ts$/, '')}-${title}`
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-|-$/g, '')
    .slice(0, 64)
    .replace(/-$/, '');
  const folder = join(paths.output, name);
  rmSync(folder, { recursive: true, force: true });
  return name;
}

// The last screen of every program whose session still runs, and of the display when no session
// ever started (a program that refused automation), kept in the test's folder and attached to the
// report.
async function keepLastScreens(world: World, testInfo: TestInfo): Promise<void> {
  const ended = world.programs.filter((program) => !program.running());
  for (const program of [...world.programs]) await world.keepScreen(program);
  if (world.hasDesktop && !existsSync(join(world.dir, 'display-1.png'))) {
    await captureDisplay(await world.desktop(), join(world.dir, 'display-1.png')).catch((error: Error) =>
      world.log.note(`no screenshot of the display: ${error.message}`));
  }
  for (const file of readdirSync(world.dir).filter((name) => name.endsWith('.png')).sort()) {
    await testInfo.attach(file, { path: join(world.dir, file), contentType: 'image/png' });
  }
  // A program that ended by itself (a crash, a sanitizer's report) fails the test even after its last check.
  if (ended.length > 0) throw new Error(`program ${ended.map((program) => program.pid).join(', ')} ended during the test; see ${world.log.file}`);
}
