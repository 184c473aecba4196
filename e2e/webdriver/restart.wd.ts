// Quitting and coming back: the writer quits through the menu bar, starts the program again on the
// same profile, and finds what the pages kept.

import { expect, launch, pressOn, programWindow, test } from './tavrin';

test('quitting from the menu bar and starting again keeps what the pages stored', async ({ world, tavrin }) => {
  const { driver, desktop, pid, profile } = tavrin;
  const firstScreen = await tavrin.started();
  await driver.executeScript(`localStorage.setItem('restart-check', 'kept');`);

  // The first menu of the menu bar, opened from the keyboard, ends with "Quit Tavrin".
  const main = await programWindow(desktop, pid);
  await pressOn(desktop, main.id, 'F10', 'Up');
  await world.keepScreen(tavrin);
  await pressOn(desktop, main.id, 'Return');
  await tavrin.ended();

  const again = await launch(world, { profile });
  expect(await again.started()).toBe(firstScreen);
  expect(await again.driver.executeScript(`return localStorage.getItem('restart-check');`)).toBe('kept');
});
