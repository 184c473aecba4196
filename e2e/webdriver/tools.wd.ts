// The editor's tool dialogs in the real program: the writing toolbar's link and highlight dialogs mark the
// selected words, and a target outside the allowed schemes is refused with the failure message.

import {
  By, Key, LINK_PREVIEW_HOSTS, type WebDriver, elementText, expect, launchOnboarded, openDocument, pressKeys, saveState, test, until, waitFor,
} from './tavrin';

// The last `count` characters of the paragraph, selected from the keyboard.
async function selectBack(driver: WebDriver, count: number): Promise<void> {
  await pressKeys(driver, Key.CONTROL, Key.END);
  const keys: string[] = [];
  for (let step = 0; step < count; step += 1) keys.push(Key.LEFT);
  await driver.actions().keyDown(Key.SHIFT).sendKeys(...keys).keyUp(Key.SHIFT).perform();
}

const tool = (driver: WebDriver, name: string) => driver.findElement(By.css(`[role="toolbar"] button[aria-label="${name}"]`));
// The dialog opens after the toolbar's command went through the editor: waited for, not looked up at once.
const dialog = (driver: WebDriver, name: string) => driver.wait(until.elementLocated(By.css(`[role="dialog"][aria-label="${name}"]`)), 10_000);
const gone = (driver: WebDriver, name: string) => async () => (await driver.findElements(By.css(`[role="dialog"][aria-label="${name}"]`))).length === 0;

test('the link and highlight dialogs mark the selected words and a script link is refused', async ({ world }) => {
  const tavrin = await launchOnboarded(world);
  const { driver } = tavrin;
  const editor = await openDocument(driver);
  await editor.click();
  await selectBack(driver, 'in.'.length);

  await tool(driver, 'Link').click();
  const link = await dialog(driver, 'Link');
  const value = await link.findElement(By.css('input[aria-label="Value"]'));
  await value.sendKeys('https://example.com/a b');
  await world.keepScreen(tavrin);
  await link.findElement(By.xpath('.//button[text()="Apply"]')).click();
  await waitFor('the link dialog to close', gone(driver, 'Link'));
  const anchor = await driver.wait(async () => (await editor.findElements(By.css('a[href="https://example.com/a%20b"]')))[0], 10_000);
  expect(await elementText(driver, anchor)).toBe('in.');

  await selectBack(driver, 'in.'.length);
  await tool(driver, 'Link').click();
  const again = await dialog(driver, 'Link');
  const field = await again.findElement(By.css('input[aria-label="Value"]'));
  await pressKeys(driver, Key.CONTROL, 'a');
  await field.sendKeys('javascript:alert(1)');
  await again.findElement(By.xpath('.//button[text()="Apply"]')).click();
  const alert = await driver.wait(async () => (await again.findElements(By.css('[role="alert"]')))[0], 10_000);
  expect(await elementText(driver, alert)).toBe('Could not complete the action. Please try again.');
  await again.findElement(By.xpath('.//button[text()="Cancel"]')).click();
  await waitFor('the refused dialog to close', gone(driver, 'Link'));
  expect(await editor.findElements(By.css('a[href="https://example.com/a%20b"]'))).toHaveLength(1);

  await selectBack(driver, 'in.'.length);
  await tool(driver, 'Highlight').click();
  const highlight = await dialog(driver, 'Highlight');
  await highlight.findElement(By.xpath('.//button[text()="Apply"]')).click();
  await waitFor('the highlight dialog to close', gone(driver, 'Highlight'));
  const marked = await driver.wait(async () => (await editor.findElements(By.css('[data-highlight-color="#fff299"]')))[0], 10_000);
  expect(await elementText(driver, marked)).toBe('in.');
  await waitFor('the save', async () => (await saveState(driver)) === 'Saved on device', 20_000);
  await world.keepScreen(tavrin);
  await tavrin.quit();
});

test('the link dialog shows the preview of the page being linked, in English and Korean', async ({ world }) => {
  test.setTimeout(300_000);
  const page = `https://${LINK_PREVIEW_HOSTS[0]}/test/v1/pages/harbour-notices`;
  for (const [lang, linkLabel, valueLabel] of [['en_US.UTF-8', 'Link', 'Value'], ['ko_KR.UTF-8', '링크', '값']]) {
    // The linked site is the loopback stand-in, which page fetches refuse unless a test admits it. Each language
    // starts on a fresh profile: on the first one's, "Arrival" is already the editor's and refuses the seeding.
    const tavrin = await launchOnboarded(world, { LANG: lang, TAVRIN_TEST_ALLOW_LOOPBACK: '1' });
    const { driver } = tavrin;
    const editor = await openDocument(driver);
    await editor.click();
    await selectBack(driver, 'in.'.length);
    await tool(driver, linkLabel).click();
    const link = await dialog(driver, linkLabel);
    const field = await link.findElement(By.css(`input[aria-label="${valueLabel}"]`));
    // Typed up to the colon's shift, which the Korean start's keymap drops ("https;"), then the rest as one input.
    await field.sendKeys('https');
    await driver.executeScript(`const input = arguments[0];
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, arguments[1]);
      input.dispatchEvent(new Event('input', { bubbles: true }));`, field, page);
    // The program fetches the page once the address has stood still a moment; the panel shows its title.
    const panel = await driver.wait(async () => (await link.findElements(By.css('aside.tavrin-link-preview')))[0], 10_000);
    await waitFor('the page\'s preview', async () => (await elementText(driver, panel)).includes('Harbour notices'), 30_000);
    expect(await elementText(driver, panel)).toContain('A page of the test stand-in, for link previews.');
    await world.keepScreen(tavrin);
    await tavrin.quit();
  }
});
