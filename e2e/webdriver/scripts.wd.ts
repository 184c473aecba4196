// Korean, Japanese and Chinese on a fresh machine: the program follows the desktop's language, page and
// menu bar alike, and every letter on the screen is drawn (no letter is the missing-glyph box).

import { type Tavrin, type WebDriver, type World, checkGlyphs, expect, goTo, launch, launchOnboarded, screenText, seedBook, test, waitForText } from './tavrin';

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
  await seedBook(driver, { title: '바다의 노래', description: '파도 소리를 들으며 쓴 이야기' }, [
    { id: 'doc-1', title: '첫 번째 장', body: '등대지기는 그날 밤 한 시간 일찍 등불을 켰다.' },
  ]);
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
