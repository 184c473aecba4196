import { describe, expect, it } from 'vitest';
import { type TextPlace, escapeInlineText } from './inlineText';

describe('escapeInlineText', () => {
  it.each<[string, string, TextPlace?, boolean?]>([
    ['plain words 가나 😀', 'plain words 가나 😀'],
    ['_init_', '\\_init\\_'],
    ['**', '\\*\\*'],
    ['call __init__ first', 'call \\_\\_init\\_\\_ first'],
    ['a\\b`c~[d]<e>', 'a\\\\b\\`c\\~\\[d\\]\\<e\\>'],
    ['&amp; & &x &#1;', '&amp;amp; & &x &amp;#1;'],
    ['=a == b=', '\\=a \\=\\= b\\='],
    ['(:x) f(a) (', '\\(:x) f(a) \\('],
    ['wow! !x', 'wow! !x'],
    ['wow!', 'wow\\!'],
    [':a: b', '\\:a: b'],
    ['^note', '^note'],
    ['^note', '\\^note', {}, true],
    ['a\nb\u0001\u007f', 'a&#10;b&#1;&#127;'],
    ['a\nb', 'a&#xA;b', { inCell: true }],
    ['`x`', '&#96;x&#96;', { codeLeaf: true }],
  ])('%j is written %j', (text, written, place, linkStart) => {
    expect(escapeInlineText(text, place, linkStart)).toBe(written);
  });

  it('gives text without escapes back as it is', () => {
    const text = 'the quiet river ran under stone '.repeat(4);
    expect(escapeInlineText(text)).toBe(text);
  });
});
