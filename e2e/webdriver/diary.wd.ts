// The diary's own faces in the real program: chosen in the diary's settings, the day's text is drawn with
// the face, and the letters the face lacks (Kana, Han, emoji) with the faces of their scripts behind it.

import {
  By, Key, byTestId, checkGlyphs, elementText, expect, launchOnboarded, moveWithin, pressKeys, seedArrival, test, waitFor,
} from './tavrin';

const today = new Date().toISOString().slice(0, 10);
const ENTRY = '비 오는 항구 Rain 雨の港 港口下雨 🙂';
const DIARY = `<!--tavrin:diary-->\n${JSON.stringify({ version: 1, entries: [{ date: today, text: ENTRY }] })}`;

for (const { language, env, settings, paperAndFont, font, face, generic } of [
  { language: 'English', env: {}, settings: 'Diary settings', paperAndFont: 'Paper · Font', font: 'Serif', face: 'DiarySerif', generic: 'serif' },
  { language: 'Korean', env: { LANG: 'ko_KR.UTF-8' }, settings: '일기 설정', paperAndFont: '종이 · 글꼴', font: '손글씨', face: 'DiaryHand', generic: 'sans-serif' },
]) {
  test(`the diary in its ${face} face, the letters it lacks drawn behind it (${language})`, async ({ world }) => {
    const tavrin = await launchOnboarded(world, env);
    const { driver } = tavrin;
    await seedArrival(driver, 'The ship came in.', [{ id: 'doc-d', title: 'Harbour days', body: DIARY }]);
    await moveWithin(driver, '/note/doc-d/edit');
    await byTestId(driver, 'diary-day');
    const entry = await driver.findElement(By.css(`[data-testid="diary-day"][data-date="${today}"] > div:nth-child(2)`));
    await waitFor('today\'s entry', async () => (await elementText(driver, entry)).includes(ENTRY));

    await driver.findElement(By.css(`button[aria-label="${settings}"]`)).click();
    const sheet = await byTestId(driver, 'diary-settings');
    await (await sheet.findElement(By.xpath(`.//button[starts-with(normalize-space(.), "${paperAndFont}")]`))).click();
    const choice = await sheet.findElement(By.xpath(`.//button[normalize-space(.)="${font}"]`));
    await choice.click();
    await waitFor('the face chosen', async () => (await choice.getAttribute('aria-pressed')) === 'true');
    await world.keepScreen(tavrin);
    await pressKeys(driver, Key.ESCAPE);
    await waitFor('the settings closed', async () => (await driver.findElements(By.css('[data-testid="diary-settings"]'))).length === 0);

    // The face first, the faces of every script after it, ending in the generic family.
    const family = await driver.executeScript<string>('return getComputedStyle(arguments[0]).fontFamily;', entry);
    expect(family.startsWith(`"${face}"`) || family.startsWith(face)).toBe(true);
    expect(family).toContain('Noto Color Emoji');
    expect(family.trim().endsWith(generic)).toBe(true);
    // The face's files load for Hangul, and its Hangul is what the entry draws: not the interface's face.
    const drawn = await driver.executeAsyncScript<{ loaded: string[]; asFace: boolean; asInterface: boolean }>(`
      const [entry, face, done] = [arguments[0], arguments[1], arguments[arguments.length - 1]];
      (async () => {
        const loaded = (await document.fonts.load('40px "' + face + '"', '비')).map((each) => each.status);
        const canvas = document.createElement('canvas');
        canvas.width = 160;
        canvas.height = 64;
        const context = canvas.getContext('2d', { willReadFrequently: true });
        const draw = (family) => {
          context.clearRect(0, 0, 160, 64);
          context.font = '40px ' + family;
          context.textBaseline = 'top';
          context.fillText('비 오는', 4, 4);
          return context.getImageData(0, 0, 160, 64).data.join(',');
        };
        const shown = draw(getComputedStyle(entry).fontFamily);
        return { loaded, asFace: shown === draw('"' + face + '"'), asInterface: shown === draw(getComputedStyle(document.body).fontFamily) };
      })().then(done, (error) => done({ loaded: [String(error)], asFace: false, asInterface: true }));`, entry, face);
    expect(drawn).toEqual({ loaded: expect.arrayContaining(['loaded']), asFace: true, asInterface: false });
    // Kana, Han and the emoji the face lacks are drawn by the faces behind it.
    const { letters, missing, boxesAlike } = await checkGlyphs(driver, entry);
    world.log.note(`letters drawn: ${letters}; as boxes: ${missing.join('')}`);
    expect(boxesAlike).toBe(true);
    expect([...letters]).toEqual(expect.arrayContaining([...'비항雨の港下🙂']));
    expect(missing).toEqual([]);
    await driver.executeScript("arguments[0].scrollIntoView({ block: 'center' });", entry);
    await world.keepScreen(tavrin);
    await tavrin.quit();
  });
}
