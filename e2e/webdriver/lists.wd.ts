// The toolbar's list picker in the real program: the paragraph with the caret, or the selected paragraphs, become
// the list, where the writer was; nothing is added at the end of the document.

import {
  By, type Tavrin, type WebDriver, type WebElement, clickOnPage, elementText, expect, launchOnboarded, moveWithin, pressOn, programWindow, seedArrival,
  storedBody, test, typeOnDisplay, waitFor,
} from './tavrin';

const BODY = 'The ship came in.\n\nThe harbour was quiet.\n\nNobody waited on the quay.';

// The editor's paragraphs, found again on each call (the editor redraws them).
const paragraph = async (driver: WebDriver, index: number) => (await driver.findElements(By.css('.ProseMirror > p')))[index];

// Clicks with the real mouse: inside an element at `at` (a fraction of its width and height), the centre by default.
async function click(tavrin: Tavrin, element: WebElement, at = { x: 0.5, y: 0.5 }): Promise<void> {
  const { driver, desktop, pid } = tavrin;
  const box = await driver.executeScript<{ x: number; y: number }>(
    `const r = arguments[0].getBoundingClientRect(); return { x: r.left + r.width * arguments[1], y: r.top + r.height * arguments[2] };`, element, at.x, at.y);
  const page = await driver.executeScript<{ width: number; height: number }>('return { width: innerWidth, height: innerHeight };');
  await clickOnPage(desktop, (await programWindow(desktop, pid)).id, { ...box, ...page });
}

// Presses the toolbar's list tool, then the picker's kind (numbered first, bullet second, in every language).
async function pickList(tavrin: Tavrin, kind: 'ordered' | 'bullet'): Promise<void> {
  const { driver } = tavrin;
  await click(tavrin, await driver.findElement(By.css('[role="toolbar"] button[data-tool="list"]')));
  const buttons = await waitFor('the list picker', async () => {
    const found = await driver.findElements(By.css('[role="dialog"] button'));
    return found.length === 2 ? found : undefined;
  }, 10_000);
  await click(tavrin, buttons[kind === 'ordered' ? 0 : 1]);
  await waitFor('the picker closed', async () => (await driver.findElements(By.css('[role="dialog"]'))).length === 0, 10_000);
}

const stored = (driver: WebDriver, probe: (body: string) => boolean, what: string) =>
  waitFor(what, async () => {
    const body = await storedBody(driver, 'doc-1');
    return probe(body) ? body : undefined;
  }, 20_000);

for (const lang of ['en_US.UTF-8', 'ko_KR.UTF-8']) {
  test(`${lang.slice(0, 2)}: the toolbar's lists turn the paragraph with the caret, or the selected paragraphs, into a list`, async ({ world }) => {
    const tavrin = await launchOnboarded(world, { LANG: lang });
    const { driver } = tavrin;
    await seedArrival(driver, BODY);
    await moveWithin(driver, '/note/doc-1/edit');
    const editor = await driver.wait(async () => (await driver.findElements(By.css('.ProseMirror')))[0], 20_000);
    await waitFor('the document in the editor', async () => (await elementText(driver, editor)).includes('Nobody waited'));

    // The caret in the middle paragraph: that paragraph, and only it, becomes a bullet list.
    await click(tavrin, await paragraph(driver, 1), { x: 0.05, y: 0.5 });
    await waitFor('the caret in the middle paragraph', async () => driver.executeScript<boolean>(
      `return getSelection().anchorNode?.parentElement?.closest('p') === document.querySelectorAll('.ProseMirror > p')[1];`));
    await pickList(tavrin, 'bullet');
    let body = await stored(driver, (text) => text.includes('* '), 'a bullet list stored');
    expect(body).toBe('The ship came in.\n\n* The harbour was quiet.\n\nNobody waited on the quay.');
    await world.keepScreen(tavrin);

    // The same tool again takes the list off.
    await click(tavrin, await editor.findElement(By.css('li')), { x: 0.1, y: 0.5 });
    await pickList(tavrin, 'bullet');
    body = await stored(driver, (text) => !text.includes('* '), 'the list taken off');
    expect(body).toBe(BODY);

    // The first two paragraphs selected: both become one numbered list.
    await driver.executeScript(`const paragraphs = document.querySelectorAll('.ProseMirror > p');
      const range = document.createRange();
      range.setStart(paragraphs[0].firstChild, 4);
      range.setEnd(paragraphs[1].firstChild, 4);
      getSelection().removeAllRanges();
      getSelection().addRange(range);`);
    await waitFor('the selection across two paragraphs', async () =>
      driver.executeScript<boolean>(`return String(getSelection()).includes('ship came in.') && String(getSelection()).includes('The ');`));
    await pickList(tavrin, 'ordered');
    body = await stored(driver, (text) => text.includes('1. '), 'a numbered list stored');
    expect(body).toBe('1. The ship came in.\n\n2. The harbour was quiet.\n\nNobody waited on the quay.');
    expect(body).not.toContain('tavrin:block');
    await world.keepScreen(tavrin);

    // A paragraph typed with real keys, the caret still at its end: it becomes the list.
    await click(tavrin, await paragraph(driver, 0), { x: 0.05, y: 0.5 });
    await pressOn(tavrin.desktop, (await programWindow(tavrin.desktop, tavrin.pid)).id, 'ctrl+End', 'Return', 'Return');
    await typeOnDisplay(tavrin.desktop, 'Gulls cried.');
    await waitFor('the typed paragraph', async () => (await elementText(driver, editor)).includes('Gulls cried.'));
    await pickList(tavrin, 'bullet');
    body = await stored(driver, (text) => text.includes('* '), 'the typed paragraph as a list');
    expect(body).toBe('1. The ship came in.\n\n2. The harbour was quiet.\n\nNobody waited on the quay.\n\n* Gulls cried.');
    await tavrin.quit();
  });
}
