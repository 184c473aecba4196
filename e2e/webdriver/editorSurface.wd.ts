// The editor in the real program: its text in the downloaded reading font, a book's character put into the text with
// the characters tool and her line typed with real keys, the Preview tab showing her portrait, and Write giving the text back.

import {
  By, elementText, expect, launchOnboarded, moveWithin, pressOn, programWindow, saveState, seedArrival, storedBody, test, typeOnDisplay,
  waitFor,
} from './tavrin';

test('the preview tab shows the typed dialogue with its speaker, and Write goes on where the writer was', async ({ world }) => {
  const tavrin = await launchOnboarded(world);
  const { driver, desktop, pid } = tavrin;
  await seedArrival(driver, 'The ship came in.', [], [{ id: 'ann', name: 'Ann Lee', alias: 'ann' }]);
  await moveWithin(driver, '/note/doc-1/edit');
  const editor = await driver.wait(async () => (await driver.findElements(By.css('.ProseMirror')))[0], 20_000);
  await waitFor('the document in the editor', async () => (await elementText(driver, editor)).includes('The ship came in.'));

  // The reading font, once the theme has it, is the editor's own face.
  await waitFor('the editor in the reading font', async () =>
    (await driver.executeScript<string>(`return document.querySelector('.tavrin-prose-surface')?.style.fontFamily ?? '';`)).includes('Inter_400Regular'), 30_000);

  // A new paragraph, Ann put at its start through the characters tool, and her line typed with real keys.
  await editor.click();
  const main = (await programWindow(desktop, pid)).id;
  await pressOn(desktop, main, 'ctrl+End', 'Return', 'Return');
  await driver.findElement(By.css('[role="toolbar"] button[aria-label="Characters"]')).click();
  const insert = await driver.wait(async () => (await driver.findElements(By.css('button[aria-label="Insert Ann Lee"]')))[0], 20_000);
  await insert.click();
  await waitFor('Ann in the text', async () => (await editor.findElements(By.css('[data-character-alias="ann"]'))).length === 1);
  await waitFor('the editor focused again', async () => driver.executeScript<boolean>('return document.activeElement?.classList.contains("ProseMirror") === true;'));
  await typeOnDisplay(desktop, 'Welcome aboard.');
  await waitFor('the typed line', async () => (await elementText(driver, editor)).includes('Welcome aboard.'));
  await waitFor('"Saved on device"', async () => (await saveState(driver)) === 'Saved on device');

  const tab = (name: string) => driver.findElement(By.css(`[role="toolbar"] [role="tablist"] [role="tab"]:nth-child(${name === 'Write' ? 1 : 2})`));
  expect(await (await tab('Write')).getText()).toBe('Write');
  expect(await (await tab('Write')).getAttribute('aria-selected')).toBe('true');
  await (await tab('Preview')).click();

  const preview = await driver.findElement(By.css('[role="document"].tavrin-prose-preview'));
  await waitFor('the preview shown in place of the text', async () => (await preview.isDisplayed()) && !(await editor.isDisplayed()));
  // The application reads with the baseline appearance: the speaker's portrait, no emphasis on the line.
  const speaker = await driver.wait(async () => (await preview.findElements(By.css('[data-character-alias="ann"] [data-character-portrait="ann"]')))[0], 10_000);
  expect(await speaker.getAttribute('aria-label')).toBe('Ann Lee');
  expect(await elementText(driver, preview)).toContain('Welcome aboard.');
  expect(await elementText(driver, preview)).not.toContain('(:ann)');
  expect(await (await tab('Preview')).getAttribute('aria-selected')).toBe('true');
  await world.keepScreen(tavrin);

  // Write: the text is back with the caret at the end of the spoken line, and typing goes on there.
  await (await tab('Write')).click();
  await waitFor('the text shown again', async () => (await editor.isDisplayed()) && !(await preview.isDisplayed()));
  await typeOnDisplay(desktop, ' Thanks.');
  await waitFor('the words typed after the line', async () => (await elementText(driver, editor)).includes('Welcome aboard. Thanks.'));
  await waitFor('"Saved on device"', async () => (await saveState(driver)) === 'Saved on device');
  await waitFor('the stored body', async () => (await storedBody(driver, 'doc-1')).includes('Thanks.'));
  expect(await storedBody(driver, 'doc-1')).toMatch(/^The ship came in\.\n\n\(:ann\) ?Welcome aboard\. Thanks\.$/);
  await world.keepScreen(tavrin);
  await tavrin.quit();
});
