// Reading what a screen shows and typing into it, through the WebDriver session.

import { By, Key, type WebDriver, type WebElement } from 'selenium-webdriver';

import { waitFor } from './processes';

/** The text the current window shows, as a person reads it: the page's rendered text, one line per
 * block. (WebKitWebDriver's own element text runs blocks together without line breaks.) */
export async function screenText(driver: WebDriver): Promise<string> {
  return elementText(driver, await driver.findElement(By.css('body')));
}

/** The text `element` shows, as a person reads it (its rendered text, one line per block). */
export async function elementText(driver: WebDriver, element: WebElement): Promise<string> {
  return driver.executeScript<string>('return arguments[0].innerText;', element);
}

/** Waits until the current window shows `expected` (a text it contains, or a pattern it matches) and
 * gives the whole text then. */
export async function waitForText(driver: WebDriver, expected: string | RegExp, timeoutMs = 20_000): Promise<string> {
  let last = '';
  try {
    return await waitFor(`the screen showing ${String(expected)}`, async () => {
      last = await screenText(driver);
      return (typeof expected === 'string' ? last.includes(expected) : expected.test(last)) ? last : undefined;
    }, timeoutMs, 200);
  } catch (error) {
    throw new Error(`${(error as Error).message}; it shows:\n${last}`);
  }
}

/** Waits until the current window has settled: it shows some text, nothing on it is busy (no
 * `aria-busy="true"`, as the loading screens mark themselves) and its text has stayed the same for
 * `stableMs`. Gives that text. */
export async function settledText(driver: WebDriver, timeoutMs = 30_000, stableMs = 1_000): Promise<string> {
  let last = '';
  let since = Date.now();
  return waitFor('the screen settling', async () => {
    const [text, busy] = await driver.executeScript<[string, boolean]>(
      'return [document.body.innerText.trim(), document.querySelector(\'[aria-busy="true"]\') !== null];');
    if (text !== last || busy) {
      last = text;
      since = Date.now();
      return undefined;
    }
    return text !== '' && Date.now() - since >= stableMs ? text : undefined;
  }, timeoutMs, 200);
}

/** Waits until the application has started in the current window and its first screen has settled,
 * and gives that screen's text. When the start-up failure notice shows instead, presses its retry
 * button once, as a writer would (on a loaded machine a first start can pass a set-up step's time
 * limit once), telling `onRetry` the notice's cause; a second failure throws with it. */
export async function waitForStart(driver: WebDriver, onRetry?: (cause: string) => void, timeoutMs = 60_000): Promise<string> {
  for (let retried = false; ; retried = true) {
    const text = await settledText(driver, timeoutMs);
    const failure = await driver.executeScript<string | null>(
      'const notice = document.querySelector(".startup-failure"); return notice ? notice.dataset.error || "unknown" : null;');
    if (failure === null) return text;
    if (retried) throw new Error(`the application did not start: ${failure}`);
    onRetry?.(failure);
    await driver.findElement(By.css('.startup-failure button')).click();
  }
}

/** The element with `data-testid="<id>"`, waited for up to `timeoutMs`. */
export async function byTestId(driver: WebDriver, id: string, timeoutMs = 20_000): Promise<WebElement> {
  return waitFor(`an element with data-testid "${id}"`, async () => {
    const found = await driver.findElements(By.css(`[data-testid="${id}"]`));
    return found[0];
  }, timeoutMs, 200);
}

/** The page's path ("/library"), read in the page. */
export async function currentPath(driver: WebDriver): Promise<string> {
  return driver.executeScript<string>('return location.pathname;');
}

/** Moves the main window's page to another route of the app, as a link in the page would (the main
 * window refuses navigations that the page did not start, so WebDriver's own `get` is refused there). */
export async function goTo(driver: WebDriver, path: string): Promise<void> {
  await driver.executeScript('location.assign(arguments[0]);', path);
}

// Characters outside the Basic Multilingual Plane (emoji): WebDriver's key input drops them.
const astral = /([\u{10000}-\u{10FFFF}\u{FE0F}\u{200D}]+)/u;

/** Types `text` into `element` as a person would: key by key through WebDriver (Enter as "\n"), with
 * emoji inserted through the page's input events (see insertText), which WebDriver's keys drop.
 * Clicks the element first unless it has the keyboard already (the caret then stays where it is). */
export async function typeInto(driver: WebDriver, element: WebElement, text: string): Promise<void> {
  const focused = await driver.executeScript<boolean>(
    'return document.activeElement === arguments[0] || arguments[0].contains(document.activeElement);', element);
  if (!focused) await element.click();
  for (const part of text.split(astral)) {
    if (part === '') continue;
    if (astral.test(part)) await insertText(driver, part);
    else await element.sendKeys(part.replace(/\n/g, Key.ENTER));
  }
}

/** Inserts `text` at the focused element's selection through the page's own input events
 * (`beforeinput` and `input` with inputType "insertText"), the way an emoji picker or an input
 * method commits text. */
export async function insertText(driver: WebDriver, text: string): Promise<void> {
  const inserted = await driver.executeScript<boolean>('return document.execCommand("insertText", false, arguments[0]);', text);
  if (!inserted) throw new Error(`the page did not insert ${JSON.stringify(text)} (is an editable element focused?)`);
}

/** Presses a key combination through WebDriver's key actions, e.g. `pressKeys(driver, Key.CONTROL, 'a')`. */
export async function pressKeys(driver: WebDriver, ...keys: string[]): Promise<void> {
  const actions = driver.actions();
  for (const key of keys) actions.keyDown(key);
  for (const key of [...keys].reverse()) actions.keyUp(key);
  await actions.perform();
}

/** Waits until the session has `count` windows and gives their handles (the main window first). */
export async function waitForWindows(driver: WebDriver, count: number, timeoutMs = 15_000): Promise<string[]> {
  return waitFor(`${count} window(s)`, async () => {
    const handles = await driver.getAllWindowHandles();
    return handles.length === count ? handles : undefined;
  }, timeoutMs, 200);
}

/** Clicks once whatever slides or fades over the element has moved away (a sheet closing, a card's actions
 * sliding in); the element is looked up again on each try, since a screen that re-renders meanwhile replaces
 * its node. */
export async function clickWhenFree(find: () => Promise<WebElement>, timeoutMs = 20_000): Promise<void> {
  await waitFor('the element to take the click', async () => {
    await (await find()).click();
    return true;
  }, timeoutMs, 200);
}
