// The reading view in the real program: a document typed in the editor reads back with its marks, and find
// works on it.

import {
  By, Key, elementText, expect, launchOnboarded, moveWithin, pressKeys, saveState, seedArrival, test, typeInto, waitFor,
} from './tavrin';

test('a document typed in the editor opens in its reading view with its bold word, and find counts it', async ({ world }) => {
  const tavrin = await launchOnboarded(world);
  const { driver } = tavrin;
  await seedArrival(driver, '');
  await moveWithin(driver, '/note/doc-1/edit');
  const editor = await driver.wait(async () => (await driver.findElements(By.css('.ProseMirror')))[0], 20_000);
  await editor.click();
  await typeInto(driver, editor, 'The ferry was late\n\nRain on the ');
  await pressKeys(driver, Key.CONTROL, 'b');
  await typeInto(driver, editor, 'harbour');
  await pressKeys(driver, Key.CONTROL, 'b');
  await typeInto(driver, editor, ' wall');
  await waitFor('the typed text saved', async () => (await saveState(driver)) === 'Saved on device', 20_000);
  await world.keepScreen(tavrin);

  await moveWithin(driver, '/note/doc-1');
  // The editor shows the same words until the reading view has taken its place.
  const view = await driver.wait(async () => (await driver.findElements(By.css('[data-testid="reading-view"]')))[0], 20_000);
  await waitFor('the reading view to show the text', async () => (await elementText(driver, view)).includes('Rain on the harbour wall'));
  expect(await elementText(driver, view)).toContain('The ferry was late');
  expect(await (await view.findElement(By.css('strong'))).getText()).toBe('harbour');

  await pressKeys(driver, Key.CONTROL, 'f');
  const field = await driver.findElement(By.css('[role="search"] input'));
  await field.sendKeys('HARBOUR');
  await waitFor('one match counted', async () => (await elementText(driver, await driver.findElement(By.css('[data-testid="find-counter"]')))) === '1/1');
  expect(await (await view.findElement(By.css('mark[data-search-hit]'))).getText()).toBe('harbour');
  await world.keepScreen(tavrin);
  await tavrin.quit();
});

test('a long chapter keeps far rows as stand-ins, and find still reaches a far row and shows it', async ({ world }) => {
  const tavrin = await launchOnboarded(world);
  const { driver } = tavrin;
  const passages = Array.from({ length: 600 }, (_, n) => `Passage ${n}: the _tide_ turned at the harbour mouth${n === 550 ? ' where an albatross waited' : ''}, and the boats came home one by one.`);
  await seedArrival(driver, passages.join('\n\n'));
  await moveWithin(driver, '/note/doc-1');
  const rows = (index: number) => driver.findElements(By.css(`[data-testid="reading-scroll"] [data-block-index="${index}"]`));
  await waitFor('the window to fill in below the first screen', async () => (await rows(60)).length === 1, 20_000);
  expect(await rows(599)).toHaveLength(0);

  await pressKeys(driver, Key.CONTROL, 'f');
  const field = await driver.findElement(By.css('[role="search"] input'));
  await field.sendKeys('albatross');
  await waitFor('one match counted', async () => (await elementText(driver, await driver.findElement(By.css('[data-testid="find-counter"]')))) === '1/1');
  await field.sendKeys(Key.ENTER);
  // The far row comes in and the hit settles within the list's view, the first rows gone.
  await waitFor('the hit in view', () => driver.executeScript<boolean>(`
    const scroller = document.querySelector('[data-testid="reading-scroll"]');
    const hit = scroller && scroller.querySelector('[data-block-index="550"] mark[data-search-hit]');
    if (!hit) return false;
    const box = scroller.getBoundingClientRect();
    const at = hit.getBoundingClientRect();
    return at.top >= box.top && at.bottom <= box.bottom;`), 20_000);
  expect(await rows(0)).toHaveLength(0);
  await world.keepScreen(tavrin);
  await tavrin.quit();
});
