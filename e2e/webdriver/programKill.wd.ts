// The whole program is killed (SIGKILL of it and every process it started, as a crash or a power cut of its
// processes would end them) a second after the writer stopped typing: the next start keeps or offers all of it,
// and so does the start after a second kill of the program started again.

import { join } from 'node:path';

import {
  type Tavrin, type WebDriver, type World, captureDisplay, delay, expect, killProcessTree, launchOnboarded, moveWithin, openDocument,
  shownText, test, typeAtEnd, waitFor,
} from './tavrin';

// The stored body and the bodies of the document's recovery records, read through the screens' content store.
function kept(driver: WebDriver): Promise<{ stored: string; recoveries: string[] }> {
  return driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
    window.__TAVRIN_TEST_HOOKS__.content().then(async (store) => {
      const document = await store.getDocument('doc-1');
      const recoveries = await store.listEditorV2Recoveries('doc-1');
      done({ stored: document.body, recoveries: recoveries.map((recovery) => recovery.document.body) });
    }).catch((error) => done({ stored: String(error), recoveries: [] }));`);
}

// Kills the program a second after the typing and starts it again on its profile, in the editor of the document.
async function killAndStart(world: World, tavrin: Tavrin, lang: string, shot: string): Promise<Tavrin> {
  await delay(1_000);
  killProcessTree(tavrin.pid);
  await tavrin.ended();
  const again = await launchOnboarded(world, { LANG: lang }, tavrin.profile);
  await moveWithin(again.driver, '/note/doc-1/edit');
  await waitFor('the document or its recovery prompt', () => again.driver.executeScript<boolean>(
    "return document.querySelector('[data-testid=\"recovery-prompt\"], .ProseMirror') !== null;"), 30_000, 250);
  await delay(1_000);
  await captureDisplay(again.desktop, join(world.dir, shot));
  return again;
}

for (const { lang, typed } of [
  { lang: 'en_US.UTF-8', typed: [' Then the lamps went out one by one along the quay.', ' Nobody answered the second letter.'] },
  { lang: 'ko_KR.UTF-8', typed: [' 그리고 부두를 따라 등불이 하나씩 꺼졌다.', ' 두 번째 편지에는 아무도 답하지 않았다.'] },
]) test(`${lang.slice(0, 2)}: a kill of the whole program a second after typing keeps what was typed, twice over`, async ({ world }) => {
  test.setTimeout(300_000);
  let tavrin = await launchOnboarded(world, { LANG: lang });
  await tavrin.driver.executeScript(`localStorage.setItem('tavrin.preferences.app-language', arguments[0]);`, lang.slice(0, 2));
  const editor = await openDocument(tavrin.driver);
  await editor.click();
  for (const [round, sentence] of typed.entries()) {
    const written = await typeAtEnd(tavrin, sentence);
    tavrin = await killAndStart(world, tavrin, lang, `after-kill-${round + 1}-${lang.slice(0, 2)}.png`);
    // The sentence is in the library, or offered by the recovery prompt (then restored, as the writer would).
    const found = await kept(tavrin.driver);
    expect([found.stored, ...found.recoveries].map((body) => body.replace(/&#32;/g, ' ')), `round ${round + 1}`).toContain(written);
    if (found.stored !== written) {
      await tavrin.driver.executeScript("document.querySelector('[data-testid=\"recovery-prompt\"] article button').click();");
      await waitFor('the restored text in the editor', async () => (await shownText(tavrin.driver)) === written, 30_000, 250);
    }
    const shown = await tavrin.driver.findElement({ css: '.ProseMirror' });
    await shown.click();
  }
  await tavrin.quit();
});
