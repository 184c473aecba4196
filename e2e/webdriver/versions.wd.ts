// Manuscript versions in the real program: the editor header's history icon opens the archive, the text is
// archived under a name, edited, and the archived version restored into the editor.

import {
  By, Key, type WebDriver, type WebElement, byTestId, elementText, expect, launchOnboarded, moveWithin, saveState, seedArrival, storedBody, test,
  pressKeys, typeInto, waitFor,
} from './tavrin';

const button = (scope: WebDriver | WebElement, label: string) => scope.findElement(By.css(`button[aria-label="${label}"]`));
// A button by its own text, inside `scope`.
const buttonWithText = (scope: WebElement, text: string) => scope.findElement(By.xpath(`.//button[normalize-space(.)="${text}"]`));
const dialogNamed = async (driver: WebDriver, title: string) => {
  for (const dialog of await driver.findElements(By.css('[role="dialog"][aria-modal="true"]'))) {
    if ((await elementText(driver, dialog)).startsWith(title)) return dialog;
  }
  return undefined;
};

test('the header opens the archive; a named version is archived, the text edited, and the version restored', async ({ world }) => {
  const tavrin = await launchOnboarded(world);
  const { driver } = tavrin;
  await seedArrival(driver, 'The ship came in.\n\nGulls over the pier.');
  await moveWithin(driver, '/note/doc-1/edit');
  const editor = await driver.wait(async () => (await driver.findElements(By.css('.ProseMirror')))[0], 20_000);
  await waitFor('the draft saved', async () => (await saveState(driver)) === 'Saved on device', 20_000);

  // The history icon is enabled for a document of the library and opens the archive.
  const history = await button(driver, 'Manuscript archive');
  await waitFor('the history icon enabled', async () => history.isEnabled(), 20_000);
  await history.click();
  const archive = await byTestId(driver, 'manuscript-archive');
  await waitFor('the empty archive', async () => (await elementText(driver, archive)).includes('No archived manuscripts yet'));
  await (await buttonWithText(archive, 'Archive and start revision 1')).click();
  const confirm = (await driver.wait(async () => dialogNamed(driver, 'Archive current manuscript'), 10_000)) as WebElement;
  const name = await confirm.findElement(By.css('input'));
  expect(await name.getAttribute('value')).toBe('First draft');
  await name.click();
  await pressKeys(driver, Key.CONTROL, 'a');
  await typeInto(driver, name, 'Editor notes');
  await (await buttonWithText(confirm, 'Manuscript archive')).click();
  await waitFor('the version listed', async () => (await driver.findElements(By.css('[data-testid="version-row"]'))).length === 1, 20_000);
  expect((await elementText(driver, await byTestId(driver, 'version-row'))).split('\n')[0]).toBe('Editor notes');
  await world.keepScreen(tavrin);
  await (await button(archive, 'Close')).click();
  await waitFor('the archive closed', async () => (await driver.findElements(By.css('[data-testid="manuscript-archive"]'))).length === 0);

  // An edit after archiving.
  await editor.click();
  await typeInto(driver, editor, ' Rain.');
  await waitFor('the edit saved', async () => (await storedBody(driver, 'doc-1')).includes('Rain.'), 20_000);

  // The version against the current text, then restored: the current text is archived first.
  await (await button(driver, 'Manuscript archive')).click();
  await (await byTestId(driver, 'version-row')).click();
  const reference = await byTestId(driver, 'manuscript-reference');
  await waitFor('one modified row', async () => (await reference.findElements(By.css('[data-testid="comparison-row"][data-kind="modified"]'))).length === 1);
  await world.keepScreen(tavrin);

  // Side by side: the version on one side, the current text on the other, both in view at once.
  await (await buttonWithText(reference, 'Side by side')).click();
  await waitFor('the side-by-side rows', async () =>
    (await (await byTestId(driver, 'comparison-rows')).getAttribute('data-layout')) === 'side');
  const sides = await driver.executeScript<{ before: string; after: string; visible: boolean }[]>(`
    const view = (element) => {
      const box = element.getBoundingClientRect();
      const hit = document.elementFromPoint(box.left + Math.min(8, box.width / 2), box.top + Math.min(8, box.height / 2));
      return box.width > 40 && box.height > 0 && box.left >= 0 && box.right <= innerWidth && hit !== null && element.contains(hit);
    };
    return [...document.querySelectorAll('[data-testid="comparison-sides"], [data-testid="comparison-row"]')].map((row) => {
      const [before, after] = row.children;
      return { before: before.innerText.trim(), after: after.innerText.trim(), visible: view(before) && view(after) };
    });`);
  // The first row names the two sides; the changed paragraph stands beside its old form.
  expect(sides[0]).toEqual({ before: 'Editor notes', after: 'Revision 1', visible: true });
  const modified = sides.find((side) => side.after.includes('Rain.'));
  expect(modified?.before).toBe('Gulls over the pier.');
  expect(modified?.after).toMatch(/Gulls over the pier\./);
  expect(sides.every((side) => side.visible)).toBe(true);
  await world.keepScreen(tavrin);

  // Only the changed paragraphs: still both sides of each.
  await (await buttonWithText(reference, 'Changed paragraphs 1')).click();
  const changed = await byTestId(driver, 'changed-row');
  expect((await elementText(driver, await changed.findElement(By.css('[data-side="before"]')))).trim()).toBe('Gulls over the pier.');
  expect(await elementText(driver, await changed.findElement(By.css('[data-side="after"]')))).toContain('Rain.');
  await world.keepScreen(tavrin);
  await (await buttonWithText(reference, '↗ Jump')).click();
  await waitFor('every row again', async () => (await reference.findElements(By.css('[data-testid="comparison-row"]'))).length === 3);
  await (await buttonWithText(reference, 'Restore into current draft')).click();
  const restore = (await driver.wait(async () => dialogNamed(driver, 'Restore into current draft'), 10_000)) as WebElement;
  await (await buttonWithText(restore, 'Restore into current draft')).click();
  await waitFor('two versions listed', async () => (await driver.findElements(By.css('[data-testid="version-row"]'))).length === 2, 20_000);
  await world.keepScreen(tavrin);
  await (await button(await byTestId(driver, 'manuscript-archive'), 'Close')).click();
  await waitFor('the restored text stored', async () => !(await storedBody(driver, 'doc-1')).includes('Rain.'), 20_000);
  expect(await storedBody(driver, 'doc-1')).toBe('The ship came in.\n\nGulls over the pier.');
  expect(await elementText(driver, editor)).not.toContain('Rain.');
  await world.keepScreen(tavrin);
  await tavrin.quit();
});
