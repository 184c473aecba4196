// Windows a page opens: a blank page (the way the Google Drive sign-in opens its window) becomes a
// second window of the session, titled after its page; an outside page goes to the system browser
// and opens no window, also when a pop-up is pointed at it later (the pop-up closes); a document's
// link goes to the browser through the shell's link opener.

import {
  By, expect, launchOnboarded, programWindows, screenText, seedArrival, test, waitFor, waitForText, waitForWindows, type WebDriver,
} from './tavrin';

// Puts a link that opens `href` in a new window on the page, clicks it as a person would (a page may
// open windows only from a click) and takes the link away again.
async function clickLinkToNewWindow(driver: WebDriver, href: string): Promise<void> {
  const id = `link-${Math.random().toString(36).slice(2)}`;
  await driver.executeScript(`const link = document.createElement('a');
    link.id = arguments[0]; link.href = arguments[1]; link.target = '_blank'; link.textContent = 'open';
    link.style.cssText = 'position:fixed;left:8px;top:8px;z-index:2147483647;padding:8px;background:#fff';
    document.body.append(link);`, id, href);
  await driver.findElement(By.id(id)).click();
  await driver.executeScript('document.getElementById(arguments[0]).remove();', id);
}

// Puts a button that runs `script` on the page, clicks it as a person would (so the script may open a
// window) and takes the button away again.
async function clickToRun(driver: WebDriver, script: string): Promise<void> {
  const id = `run-${Math.random().toString(36).slice(2)}`;
  await driver.executeScript(`const button = document.createElement('button');
    button.id = arguments[0]; button.textContent = 'run'; button.onclick = new Function(arguments[1]);
    button.style.cssText = 'position:fixed;left:8px;top:8px;z-index:2147483647;padding:8px';
    document.body.append(button);`, id, script);
  await driver.findElement(By.id(id)).click();
  await driver.executeScript('document.getElementById(arguments[0]).remove();', id);
}

test('a pop-up of the page is a second window, and outside pages go to the browser', async ({ tavrin }) => {
  const { driver, desktop, pid } = tavrin;
  const main = await driver.getWindowHandle();
  const mainScreen = await screenText(driver);

  await clickLinkToNewWindow(driver, 'about:blank');
  const handles = await waitForWindows(driver, 2);
  expect(handles).toContain(main);
  const popup = handles.find((handle) => handle !== main)!;

  // The session drives the pop-up like the main window; the shell titles its window after the page.
  await driver.switchTo().window(popup);
  expect(await driver.getCurrentUrl()).toBe('about:blank');
  await driver.executeScript(`document.title = 'Signing in'; document.body.innerHTML = '<h1>Signing in to Google Drive</h1>';`);
  expect(await screenText(driver)).toBe('Signing in to Google Drive');
  await waitFor('the pop-up window titled after its page', async () =>
    (await programWindows(desktop, pid)).find((window) => window.label === 'oauth-1')?.title === 'Signing in');
  expect(await programWindows(desktop, pid)).toEqual([
    expect.objectContaining({ label: 'main', title: 'Tavrin' }),
    expect.objectContaining({ label: 'oauth-1', title: 'Signing in' }),
  ]);

  // The main window is as it was.
  await driver.switchTo().window(main);
  expect(await screenText(driver)).toBe(mainScreen);

  // An outside page: the system browser gets it, and the app opens no window for it.
  await clickLinkToNewWindow(driver, 'https://example.com/a?b=1');
  await waitFor('the browser getting the page', () => tavrin.openedUrls().includes('https://example.com/a?b=1'));
  expect(tavrin.openedUrls()).toEqual(['https://example.com/a?b=1']);
  expect(await driver.getAllWindowHandles()).toHaveLength(2);
  expect(await programWindows(desktop, pid)).toHaveLength(2);

  // A document's link goes through the shell's link opener: http as well as https, other schemes refused.
  const answers = await driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
    const open = (url) => window.__TAVRIN_INTERNALS__.invoke('open_external_link', { url }).then(() => 'opened', (e) => String(e));
    Promise.all(['http://example.org/a b', 'file:///etc/passwd', 'https://user:pw@example.org/'].map(open)).then(done);`);
  expect(answers).toEqual(['opened', 'invalid external link', 'invalid external link']);
  await waitFor('the browser getting the http link', () => tavrin.openedUrls().includes('http://example.org/a%20b'));
  expect(tavrin.openedUrls()).toEqual(['https://example.com/a?b=1', 'http://example.org/a%20b']);

  // A blank pop-up that the page then points at an outside page: the page never shows inside the app;
  // the browser gets it and the pop-up closes.
  await clickToRun(driver, "window.open('about:blank').location = 'https://example.net/signed-in?next=1';");
  await waitFor('the browser getting the page the pop-up was pointed at', () =>
    tavrin.openedUrls().includes('https://example.net/signed-in?next=1'));
  await waitFor('the pointed pop-up closing', async () => (await driver.getAllWindowHandles()).length === 2);
  expect((await programWindows(desktop, pid)).map((window) => window.label)).toEqual(['main', 'oauth-1']);

  // The open pop-up going to an outside page itself: the same.
  await driver.switchTo().window(popup);
  await driver.executeScript("setTimeout(() => { location.href = 'https://example.org/elsewhere'; }, 0);");
  await waitFor('the browser getting the page the pop-up went to', () => tavrin.openedUrls().includes('https://example.org/elsewhere'));
  await waitFor('the pop-up closing', async () => (await programWindows(desktop, pid)).length === 1);
  await driver.switchTo().window(main);
  expect(await driver.getAllWindowHandles()).toEqual([main]);
  expect(tavrin.openedUrls()).toEqual([
    'https://example.com/a?b=1', 'http://example.org/a%20b', 'https://example.net/signed-in?next=1', 'https://example.org/elsewhere',
  ]);
  // The main window is the last screen kept, as it was.
  expect(await screenText(driver)).toBe(mainScreen);
});

// The page's commands answer the main window only, so a window of its own on one of the application's
// screens could not start: the screen is shown in the main window instead, as a link of the app moves it.
for (const { language, env } of [{ language: 'English', env: {} }, { language: 'Korean', env: { LANG: 'ko_KR.UTF-8' } }]) {
  test(`in ${language}, a screen of the application asked for in a new window opens in the main window`, async ({ world }) => {
    const tavrin = await launchOnboarded(world, env);
    const { driver, desktop, pid } = tavrin;
    await seedArrival(driver, 'The ship came in. 배가 들어왔다.');
    const main = await driver.getWindowHandle();

    await clickLinkToNewWindow(driver, '/note/doc-1');
    await waitFor('the document in the main window', async () => (await driver.executeScript<string>('return location.pathname;')) === '/note/doc-1');
    await waitForText(driver, '배가 들어왔다.');
    await clickToRun(driver, "window.open('/book/book-1', '_blank');");
    await waitFor('the book in the main window', async () => (await driver.executeScript<string>('return location.pathname;')) === '/book/book-1');
    await waitForText(driver, 'Arrival');
    expect(await driver.getAllWindowHandles()).toEqual([main]);
    expect(await programWindows(desktop, pid)).toEqual([expect.objectContaining({ label: 'main' })]);
    await world.keepScreen(tavrin);
    await tavrin.quit();
  });
}
