// Finding letters drawn as the missing-glyph box: each CJK letter and emoji a screen shows is drawn again
// with its element's font stack beside a code point no font has (U+0378, which draws the box); a letter
// whose pixels are the box's is a box on the screen.

import { type WebDriver, type WebElement } from 'selenium-webdriver';

/** What the glyph check found: the distinct letters it drew, those drawn as the missing-glyph box, and
 * whether two code points no font has draw alike (else the comparison could find nothing). */
export interface GlyphCheck {
  letters: string;
  missing: string[];
  boxesAlike: boolean;
}

/** Draws every Hangul, Han, Kana and emoji letter shown inside `within` (the whole page when not given)
 * with its element's font stack, and compares it with the missing-glyph box. */
export function checkGlyphs(driver: WebDriver, within?: WebElement): Promise<GlyphCheck> {
  return driver.executeScript<GlyphCheck>(`
    const cjk = /[\\p{Script=Hangul}\\p{Script=Han}\\p{Script=Hiragana}\\p{Script=Katakana}\\p{Extended_Pictographic}]/u;
    const shown = new Map();
    const walker = document.createTreeWalker(arguments[0] ?? document.body, NodeFilter.SHOW_TEXT);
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
    return { letters: [...new Set([...shown.values()].map((each) => each.letter))].join(''), missing, boxesAlike };`, within);
}
