// The program's first start as a writer meets it: a fresh profile, the first screen, and a reload
// that leaves the window as it was.

import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

import { currentPath, expect, paths, programWindows, test, type WebDriver } from './tavrin';

// The program's version, as the build gives it: the web application's package states it.
function projectVersion(): string {
  return (JSON.parse(readFileSync(join(paths.root, 'mobile', 'package.json'), 'utf8')) as { version: string }).version;
}

// What the main window's page says about itself and the shell around it.
async function windowState(driver: WebDriver) {
  return driver.executeScript<Record<string, unknown>>(`return {
    url: location.href,
    title: document.title,
    width: window.innerWidth,
    height: window.innerHeight,
    directDistribution: window.__TAVRIN_DIRECT_DISTRIBUTION__,
    inShell: typeof window.__TAVRIN_INTERNALS__ === 'object',
  };`);
}

test('a fresh profile opens on the first screen, and a reload keeps the window as it was', async ({ tavrin }) => {
  const { driver, desktop, backend, pid, profile } = tavrin;
  const main = await driver.getWindowHandle();
  const firstScreen = await tavrin.started();
  const path = await currentPath(driver);
  const before = await windowState(driver);
  const rect = await driver.manage().window().getRect();

  // A fresh profile starts where a new writer starts: the introduction.
  expect(path).toBe('/onboarding');
  expect(firstScreen).not.toBe('');

  // The session knows the program by its name and version.
  const capabilities = await driver.getCapabilities();
  expect([capabilities.getBrowserName(), capabilities.getBrowserVersion()]).toEqual(['Tavrin', projectVersion()]);
  // The main window, 1180 x 780 with its menu bar, shows the application's own page inside the shell.
  expect(rect).toMatchObject({ width: 1180, height: 780 });
  expect(before.url).toMatch(/^tavrin:\/\/localhost\//);
  expect(before).toMatchObject({ directDistribution: true, inShell: true, width: 1180 });
  expect(await driver.getAllWindowHandles()).toEqual([main]);
  expect(await programWindows(desktop, pid)).toEqual([expect.objectContaining({ label: 'main', title: 'Tavrin' })]);
  // The page keeps its data in the fresh profile the program was given.
  expect(existsSync(join(profile, 'webkit'))).toBe(true);

  await driver.executeScript('window.beforeReload = true;');
  await driver.navigate().refresh();

  // A new document in the same window, showing the same screen.
  expect(await driver.executeScript('return window.beforeReload === undefined;')).toBe(true);
  expect(await tavrin.started()).toBe(firstScreen);
  expect(await currentPath(driver)).toBe(path);
  expect(await windowState(driver)).toEqual(before);
  expect(await driver.manage().window().getRect()).toEqual(rect);
  expect(await driver.getWindowHandle()).toBe(main);
  expect(await driver.getAllWindowHandles()).toEqual([main]);
  expect(await programWindows(desktop, pid)).toEqual([expect.objectContaining({ label: 'main', title: 'Tavrin' })]);

  // The update check and the page's requests reached this test's stand-in, and nothing else.
  const calls = await backend.calls();
  expect(calls['/updates/desktop/stable/latest.json']).toBe(1);
  expect(calls['/app-version.json']).toBeGreaterThanOrEqual(2);
  expect(backend.refused).toEqual([]);
});
