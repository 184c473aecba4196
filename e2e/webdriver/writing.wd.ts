// Writing in the real program: a document opened from its book screen, typed into with real keys, a word made
// bold through the GTK accelerator and another through the Edit menu, the window closed right after the last
// key, and "/" bringing the writer back to the same text, marks and caret; full screen keeps the caret too.

import {
  By, type Desktop, type Tavrin, type WebDriver, type WebElement, elementText, expect, launchOnboarded, saveState, seedArrival, pressOn,
  programWindow, run, test, typeOnDisplay, waitFor, waitForText,
} from './tavrin';

// A book holding one document, stored through the screens' own content store; then its book screen.
async function openBook(driver: WebDriver): Promise<void> {
  await seedArrival(driver, 'The ship came in.');
  // Within the running page, as the home's bookshelf moves there.
  await driver.executeScript(`history.pushState(null, '', '/book/book-1'); dispatchEvent(new PopStateEvent('popstate'));`);
  await waitForText(driver, 'Arrival');
}

// The rendered editor: its text, the words drawn bold, and the caret's offset in the text.
interface EditorState { text: string; bold: string[]; caret: number | null }

async function editorState(driver: WebDriver): Promise<EditorState> {
  return driver.executeScript<EditorState>(`
    const root = document.querySelector('.ProseMirror');
    if (!root) return { text: '', bold: [], caret: null };
    const bold = [...root.querySelectorAll('strong')].map((element) => element.textContent);
    const selection = getSelection();
    let caret = null;
    if (selection.rangeCount > 0 && root.contains(selection.focusNode)) {
      const range = document.createRange();
      range.selectNodeContents(root);
      range.setEnd(selection.focusNode, selection.focusOffset);
      caret = range.toString().length;
    }
    return { text: root.textContent, bold, caret };`);
}

// Waits until the editor's state passes; a time-out says what the editor showed.
async function waitForEditor(driver: WebDriver, what: string, passes: (state: EditorState) => boolean, timeoutMs = 10_000): Promise<void> {
  let last: EditorState | undefined;
  try {
    await waitFor(what, async () => passes(last = await editorState(driver)), timeoutMs);
  } catch (error) {
    throw new Error(`${(error as Error).message}; the editor showed ${JSON.stringify(last)}`);
  }
}

async function isFullScreen(desktop: Desktop, window: string): Promise<boolean> {
  const state = await run('xprop', ['-id', window, '_NET_WM_STATE'], { env: desktop.env }).catch(() => '');
  return state.includes('_NET_WM_STATE_FULLSCREEN');
}

// The text each step types, and what the document reads at the end.
const TYPED = ' Gulls cried over the quay and the rope held fast';
const LAST = ' at dawn';
const FINAL = `The ship came in.${TYPED}${LAST}`;

// Counts as the header shows them: characters without line breaks, words between white space.
const counts = (text: string) => `${text.length} characters · ${text.trim().split(/\s+/).length} words`;


test('a document typed into, made bold by accelerator and menu, comes back after closing the window', async ({ world }) => {
  const tavrin = await launchOnboarded(world);
  const { driver, desktop, pid } = tavrin;
  await openBook(driver);

  // The book screen's card: its actions, then Edit.
  const card = await driver.findElement(By.css('[data-testid="document-card"][data-document-id="doc-1"]'));
  await card.findElement(By.css('button[aria-label="Writing actions"]')).click();
  // The card slides aside to show its actions; Edit is pressed once it is uncovered.
  await waitFor('the edit action', async () => {
    const edit = (await card.findElements(By.css('button[aria-label="Edit"]')))[0];
    return edit !== undefined && edit.click().then(() => true, () => false);
  });
  const editor: WebElement = await driver.wait(async () => (await driver.findElements(By.css('.ProseMirror')))[0], 20_000);
  await waitFor('the document in the editor', async () => (await elementText(driver, editor)).includes('The ship came in.'));
  await editor.click();
  const main = (await programWindow(desktop, pid)).id;
  await pressOn(desktop, main, 'ctrl+End');
  await typeOnDisplay(desktop, TYPED);
  await waitForEditor(driver, 'the typed words', (state) => state.text.endsWith('held fast'));

  // "held", bold through the GTK accelerator.
  await pressOn(desktop, main, 'ctrl+Left', 'Left', 'ctrl+shift+Left', 'ctrl+b');
  await waitForEditor(driver, '"held" in bold', (state) => state.bold.join() === 'held');
  // "quay", bold through Edit > Bold: F10 opens the first menu, Right twice reaches Edit, Bold is its seventh item.
  await pressOn(desktop, main, 'Left', 'ctrl+Left', 'ctrl+Left', 'ctrl+Left', 'Left', 'ctrl+shift+Left');
  await waitFor('"quay" selected', async () => (await driver.executeScript<string>('return getSelection().toString();')) === 'quay');
  await pressOn(desktop, main, 'F10', 'Right', 'Right', 'Down', 'Down', 'Down', 'Down', 'Down', 'Down', 'Down');
  await world.keepScreen(tavrin);
  await pressOn(desktop, main, 'Return');
  await waitForEditor(driver, '"quay" and "held" in bold', (state) => state.bold.join() === 'quay,held');

  await pressOn(desktop, main, 'ctrl+End');
  await typeOnDisplay(desktop, LAST.slice(0, -1));
  await waitFor('"Saved on device"', async () => (await saveState(driver)) === 'Saved on device');
  expect(await elementText(driver, await driver.findElement(By.css('.tavrin-document-heading')))).toContain(counts(FINAL.slice(0, -1)));
  await world.keepScreen(tavrin);

  // The last key, and the window closed at once (as its close button does): the shell waits for the page's save.
  await typeOnDisplay(desktop, LAST.slice(-1));
  await pressOn(desktop, main, 'alt+F4');
  await tavrin.ended();

  // "/" brings the writer back into the document with its text, marks and caret.
  const again = await launchOnboarded(world, {}, tavrin.profile);
  const resumed = again.driver;
  await waitForEditor(resumed, 'the editor resumed', (state) => state.text === FINAL, 30_000);
  expect(await resumed.executeScript<string>('return location.pathname;')).toBe('/note/doc-1/edit');
  const state = await editorState(resumed);
  expect(state.bold).toEqual(['quay', 'held']);
  await waitForEditor(resumed, 'the caret after the last word', (state) => state.caret === FINAL.length);
  await world.keepScreen(again);

  // View > Toggle Full Screen: the window fills the display and typing goes on at the caret.
  const window = (await programWindow(again.desktop, again.pid)).id;
  await pressOn(again.desktop, window, 'F10', 'Right', 'Right', 'Right', 'Down', 'Return');
  await waitFor('full screen', () => isFullScreen(again.desktop, window));
  await waitForEditor(resumed, 'the editor focused again', (state) => state.caret === FINAL.length);
  await pressOn(again.desktop, window, 'period');
  await waitForEditor(resumed, 'the period after the last word', (state) => state.text === `${FINAL}.`);
  await world.keepScreen(again);
  await again.quit();
});
