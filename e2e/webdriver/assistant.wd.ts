// The writing assistant in the real program with a personal connection: the key is checked and the answer
// streamed through the shell's relay from the stand-in's provider-shaped routes (reached under the provider's
// own host name), inserted into the document, and a second answer stopped while it runs.

import { clickWhenShown, launchFresh } from './cloud';
import {
  By, type WebDriver, expect, moveWithin, seedArrival, storedBody, test, waitFor, waitForText,
} from './tavrin';

const byText = (text: string) => By.xpath(`//button[.//*[normalize-space(text())='${text}'] or normalize-space(text())='${text}']`);
const inPanel = (css: string) => By.css(`[data-testid="ai-panel"] ${css}`);

async function turnStatuses(driver: WebDriver): Promise<string[]> {
  return driver.executeScript<string[]>(
    `return [...document.querySelectorAll('[data-testid="ai-turn"]')].map((turn) => turn.getAttribute('data-status'));`);
}

async function ask(driver: WebDriver, prompt: string): Promise<void> {
  const input = await driver.wait(async () => (await driver.findElements(inPanel('[data-testid="ai-input"]')))[0], 20_000);
  await input.sendKeys(prompt);
  await clickWhenShown(driver, By.xpath(`//*[@data-testid='ai-panel']//button[.//*[normalize-space(text())='Send'] or normalize-space(text())='Send']`));
}

test('a personal connection answers through the relay, the answer goes into the document, and Stop leaves a turn stopped', async ({ world }) => {
  // A library started on this device, so it holds a session with the stand-in (the server model list needs one).
  const tavrin = await launchFresh(world);
  const { driver, backend } = tavrin;
  await clickWhenShown(driver, byText('Start a new library'));
  await waitForText(driver, 'Your library is ready');
  await clickWhenShown(driver, byText('Go to my library'));
  await waitFor('the library', async () => !(await driver.getCurrentUrl()).includes('/onboarding'), 60_000);
  await backend.call('POST', '/test/v1/ai/pace', { pieceDelayMillis: 30 });
  await seedArrival(driver, 'The ship came in.');

  // The key is checked against the provider's model list, as a writer connects it on the personal page.
  await clickWhenShown(driver, By.xpath("//*[@data-testid='app-sidebar']//*[normalize-space(text())='My']"));
  // The row, not its group's title.
  await clickWhenShown(driver, By.xpath("(//*[normalize-space(text())='AI usage'])[last()]"));
  // The row opens with a motion, so the button is pressed again until the form shows.
  const key = await driver.wait(async () => {
    const field = (await driver.findElements(By.css('input[type="password"]')))[0];
    if (field) return field;
    for (const button of await driver.findElements(byText('Connect API key'))) await button.click().catch(() => undefined);
    return null;
  }, 30_000);
  if (!key) throw new Error('the connection form did not open');
  await key.sendKeys('sk-test-personal-key');
  await clickWhenShown(driver, byText('Agree and connect'));
  await waitForText(driver, 'OpenAI key connected');
  await world.keepScreen(tavrin);

  await moveWithin(driver, '/note/doc-1/edit');
  await driver.wait(async () => (await driver.findElements(By.css('.ProseMirror')))[0], 20_000);
  await clickWhenShown(driver, By.css('[data-testid="ai-tab"]'));
  await clickWhenShown(driver, inPanel('[data-testid="ai-model-row"]'));
  await clickWhenShown(driver, By.xpath("//*[@data-testid='ai-model-picker']//*[normalize-space(text())='GPT-4o mini · OpenAI (personal)']"));
  await waitFor('the personal model chosen', async () =>
    (await (await driver.findElement(inPanel('[data-testid="ai-model-row"]'))).getText()).includes('(personal)'));

  await ask(driver, 'Describe the harbour at dawn');
  await waitFor('the answer complete', async () => (await turnStatuses(driver)).join() === 'complete', 60_000);
  const output = await driver.findElement(inPanel('[data-testid="ai-turn-output"]'));
  expect(await output.getText()).toContain('For “Describe the harbour at dawn”:');
  await world.keepScreen(tavrin);

  await clickWhenShown(driver, byText('Insert into editor'));
  await waitFor('the answer stored in the document', async () =>
    (await storedBody(driver, 'doc-1')).includes('The ship came in.\n\n**Suggestion**\n\nFor “Describe the harbour at dawn”:'), 30_000);

  // A second answer held by the provider: Stop ends it and the turn stays stopped.
  await backend.call('POST', '/test/v1/ai/pace', { pieceDelayMillis: 600_000 });
  await ask(driver, 'Continue this writing');
  await waitFor('the second answer running', async () => (await turnStatuses(driver)).join() === 'complete,streaming', 30_000);
  // Its first piece came through the relay while the provider holds the rest: the answer streams in.
  await waitFor('the first piece of the second answer', async () => {
    const outputs = await driver.findElements(inPanel('[data-testid="ai-turn-output"]'));
    return outputs.length === 2 && (await outputs[1].getText()).includes('Suggestion');
  }, 30_000);
  expect((await backend.calls())['/v1/chat/completions']).toBe(2);
  expect(await turnStatuses(driver)).toEqual(['complete', 'streaming']);
  await clickWhenShown(driver, By.xpath(`//*[@data-testid='ai-panel']//button[.//*[normalize-space(text())='Stop'] or normalize-space(text())='Stop']`));
  await waitFor('the second turn stopped', async () => (await turnStatuses(driver)).join() === 'complete,stopped', 30_000);
  await driver.wait(async () => (await driver.findElements(byText('Send'))).length > 0, 20_000);
  await world.keepScreen(tavrin);
  await tavrin.quit();
});
