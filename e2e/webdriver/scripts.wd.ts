// Korean, Japanese and Chinese on a fresh machine: the program follows the desktop's language, page and
// menu bar alike, and every letter on the screen is drawn. Each CJK letter the page shows is drawn again
// with its element's font stack beside a code point no font has (U+0378, which draws the missing-glyph
// box): a letter whose pixels are the box's is a box on the screen.

import { type Tavrin, type WebDriver, type World, expect, goTo, launch, launchOnboarded, screenText, test, waitForText } from './tavrin';

/** What the glyph check found: the distinct letters it drew, those drawn as the missing-glyph box, and
 * whether two code points no font has draw alike (else the comparison could find nothing). */
interface GlyphCheck {
  letters: string;
  missing: string[];
  boxesAlike: boolean;
}

const checkGlyphs = (driver: WebDriver) => driver.executeScript<GlyphCheck>(`
  const cjk = /[\\p{Script=Hangul}\\p{Script=Han}\\p{Script=Hiragana}\\p{Script=Katakana}]/u;
  const shown = new Map();
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  while (walker.nextNode()) {
    const element = walker.currentNode.parentElement;
    if (!element || element.getClientRects().length === 0 || getComputedStyle(element).visibility === 'hidden') continue;
    const family = getComputedStyle(element).fontFamily;
    for (const letter of walker.currentNode.data) if (cjk.test(letter)) shown.set(family + '\\n' + letter, { family, letter });
  }
  const canvas = document.createElement('canvas');
  canvas.width = 64;
  canvas.height = 64;
  const context = canvas.getContext('2d', { willReadFrequently: true });
  const draw = (family, text) => {
    context.clearRect(0, 0, 64, 64);
    context.font = '40px ' + family;
    context.textBaseline = 'top';
    context.fillText(text, 4, 4);
    return context.getImageData(0, 0, 64, 64).data.join(',');
  };
  const missing = [];
  for (const { family, letter } of shown.values()) if (draw(family, letter) === draw(family, '\\u0378')) missing.push(letter);
  const boxesAlike = [...shown.values()].every(({ family }) => draw(family, '\\u0378') === draw(family, '\\u0379'));
  return { letters: [...new Set([...shown.values()].map((each) => each.letter))].join(''), missing, boxesAlike };`);

/** Keeps a screenshot of the screen and checks that none of its CJK letters is a missing-glyph box. */
async function expectDrawn(world: World, tavrin: Tavrin): Promise<void> {
  await world.keepScreen(tavrin);
  const { letters, missing, boxesAlike } = await checkGlyphs(tavrin.driver);
  world.log.note(`letters drawn: ${letters}; as boxes: ${missing.join('')}`);
  expect(boxesAlike).toBe(true);
  expect([...letters].length).toBeGreaterThan(10);
  expect(missing).toEqual([]);
}

/** The page's language as WebKit hands it over (its list of languages holds that one only). */
const pageLanguage = (driver: WebDriver) => driver.executeScript<{ language: string; lang: string }>(
  'return { language: navigator.language.toLowerCase(), lang: document.documentElement.lang };');

test('a Korean desktop: the first screen and the menu bar in Korean, every letter drawn', async ({ world }) => {
  const first = await launch(world, { env: { LANG: 'ko_KR.UTF-8' } });
  await first.started();
  expect(await pageLanguage(first.driver)).toEqual({ language: 'ko-kr', lang: 'ko' });
  // The Hangul face the program carries, for a machine without a Korean font, loads for Hangul (and for
  // nothing else: Latin keeps its face).
  const carried = await first.driver.executeAsyncScript<string[]>(`const done = arguments[arguments.length - 1];
    Promise.all([document.fonts.load('16px TavrinHangul', '한글'), document.fonts.load('16px TavrinHangul', 'Latin')])
      .then(([hangul, latin]) => done([...hangul.map((face) => face.status), String(latin.length)]), (error) => done([String(error)]));`);
  expect(carried).toEqual(['loaded', '0']);
  // The Linux build names no Mac.
  await waitForText(first.driver, '이 컴퓨터');
  expect(await screenText(first.driver)).not.toContain('Mac');
  await expectDrawn(world, first);
  await first.quit();
});

test('a Korean desktop: the library in Korean, a book titled in Hangul, every letter drawn', async ({ world }) => {
  const tavrin = await launchOnboarded(world, { LANG: 'ko_KR.UTF-8' });
  const { driver } = tavrin;
  const seeded = await driver.executeAsyncScript<string>(`const done = arguments[arguments.length - 1];
    (async () => {
      const hooks = window.__TAVRIN_TEST_HOOKS__;
      while (!hooks.content) await new Promise((resolve) => setTimeout(resolve, 100));
      const store = await hooks.content();
      const at = '2026-03-01T09:00:00.000Z';
      await store.saveBook({ id: 'book-1', title: '바다의 노래', description: '파도 소리를 들으며 쓴 이야기', createdAt: at, updatedAt: at });
      await store.saveDocument({ id: 'doc-1', bookId: 'book-1', title: '첫 번째 장', body: '등대지기는 그날 밤 한 시간 일찍 등불을 켰다.', imageAttachmentIds: [], createdAt: at, updatedAt: at });
    })().then(() => done('ok'), (error) => done(String(error)));`);
  expect(seeded).toBe('ok');
  await goTo(driver, '/library');
  await waitForText(driver, '바다의 노래');
  await expectDrawn(world, tavrin);
  await tavrin.quit();
});

for (const { locale, lang, expected } of [
  { locale: 'ja_JP.UTF-8', lang: 'ja', expected: 'ja-jp' },
  { locale: 'zh_CN.UTF-8', lang: 'zh-Hans', expected: 'zh-cn' },
  { locale: 'zh_TW.UTF-8', lang: 'zh-Hant', expected: 'zh-tw' },
]) {
  test(`a desktop in ${locale}: the first screen in its language, every letter drawn`, async ({ world }) => {
    const tavrin = await launch(world, { env: { LANG: locale } });
    await tavrin.started();
    expect(await pageLanguage(tavrin.driver)).toEqual({ language: expected, lang });
    expect(await screenText(tavrin.driver)).not.toContain('Mac');
    await expectDrawn(world, tavrin);
    await tavrin.quit();
  });
}
