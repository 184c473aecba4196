import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { countCharacters, countGraphemes, countWords } from './counts';
import { TextCache } from './textCache';
import { visibleBodyText } from './visibleText';

describe('visible text of a body', () => {
  it.each([
    ['emphasis markers go', '**a** b', 'a b'],
    ['heading, quote and list markers go', '# Title\n\n> said\n\n- one\n- two', 'Title\n\nsaid\n\none\ntwo'],
    ['link text stays, its target goes', 'see [the harbour](https://example.com/x) now', 'see the harbour now'],
    ['a picture shows its alternative text', '![a gull](https://example.com/g.png)', 'a gull'],
    ['inline code and code blocks keep their text', 'run `ls`\n\n```bash\necho hi\n```', 'run ls\n\necho hi'],
    ['highlight and colour markers go', '=={yellow}bright== and =={text:#b02020}red==', 'bright and red'],
    ['strike markers go', '~~gone~~ kept', 'gone kept'],
    ['character references are decoded', 'fish &amp; chips', 'fish & chips'],
    ['hard breaks become line feeds', 'one  \ntwo', 'one\ntwo'],
    ['task boxes show as ballot boxes', '- [ ] buy\n- [x] sell', '☐ buy\n☑ sell'],
    ['a lone block marker has no text', 'a\n\n#\n\nb', 'a\n\n\n\nb'],
    ['paired emphasis markers alone have no text', 'a\n\n____\n\nb', 'a\n\n\n\nb'],
    ['a block comment is not text', '<!-- tavrin:block bookmarked -->\nmarked', 'marked'],
    ['an empty paragraph in a list is its comment alone, not text', '* one\n* <!-- tavrin:block -->', 'one'],
    ['a table is its cells, rows on lines', '| a | b |\n| --- | --- |\n| c |  |', 'a b\nc'],
    ['answered references and definitions go', 'A note[^n1] and[^x] more\n\n[^n1]: the note\n', 'A note and[^x] more'],
    ['white space at the end stays without definitions', 'end  \n\n', 'end  \n\n'],
  ])('%s', (_case, body, expected) => {
    expect(visibleBodyText(body)).toBe(expected);
  });
});

describe('counts', () => {
  it.each([
    ['', 0, 0, 0],
    ['**a** b', 3, 2, 2],
    ['한글 café 🙂👍🏽', 10, 8, 3],
    ['- [x] done', 6, 5, 2],
    ['line[^1]\n\n[^1]: a long footnote text', 4, 4, 1],
  ])('%j has %i characters, %i without spaces, %i words', (body, withSpaces, withoutSpaces, words) => {
    expect(countCharacters(body, false)).toBe(withSpaces);
    expect(countCharacters(body, true)).toBe(withoutSpaces);
    expect(countWords(body)).toBe(words);
  });

  it.each([
    ['a mark after a table joins its last cluster', '| a |\n| --- |\n\n\u0301x', 'a\u0301x'],
    ['a word across a table and a paragraph counts once', '| x |\n| --- |\nword', 'x\nword'],
  ])('%s: the block sums equal the joined text', (_case, body, visible) => {
    expect(visibleBodyText(body)).toBe(visible);
    expect(countCharacters(body, false)).toBe(countGraphemes(visible));
    expect(countWords(body)).toBe(visible.match(/\S+/g)?.length ?? 0);
  });

  it('counted block by block, gives what counting the whole visible text gives', () => {
    const piece = fc.constantFrom('word', ' ', '\n', '\n\n', '**', '#', '- ', '| a | b |\n| --- | --- |\n', '\u0301', '👍', '\u{1F3FD}', '\u200d', '한', '[^1]', '`', '==');
    fc.assert(fc.property(fc.array(piece, { maxLength: 40 }).map((pieces) => pieces.join('')), (body) => {
      const visible = visibleBodyText(body);
      expect(countCharacters(body, false)).toBe(countGraphemes(visible));
      expect(countCharacters(body, true)).toBe(countGraphemes(visible.replace(/\s+/g, '')));
      expect(countWords(body)).toBe(visible.match(/\S+/g)?.length ?? 0);
    }), { numRuns: 300, endOnFailure: true });
  });

  it('counts grapheme clusters, not code units, also in long texts segmented in pieces', () => {
    expect(countGraphemes('e\u0301👨‍👩‍👧')).toBe(2);
    const cluster = fc.constantFrom('a', ' ', '\n', 'e\u0301', '👨‍👩‍👧', '🇰🇷', '\r\n', '한', ' \u0301', '\u200d');
    fc.assert(fc.property(fc.array(cluster, { minLength: 500, maxLength: 3000 }).map((parts) => parts.join('')), (text) => {
      let whole = 0;
      for (const _segment of new Intl.Segmenter(undefined, { granularity: 'grapheme' }).segment(text)) whole += 1;
      expect(countGraphemes(text)).toBe(whole);
    }), { numRuns: 40, endOnFailure: true });
    expect(countGraphemes('x'.repeat(5000))).toBe(5000);
    expect(countGraphemes('e' + '\u0301'.repeat(5000))).toBe(1);
  });

  it('gives the same counts for a body read again and after an edit of one block', () => {
    const body = Array.from({ length: 300 }, (_, index) => `Line ${index} of **the** text.`).join('\n\n');
    expect([countWords(body), countCharacters(body, false)]).toEqual([1500, countGraphemes(visibleBodyText(body))]);
    expect([countWords(body), countCharacters(body, false)]).toEqual([1500, countGraphemes(visibleBodyText(body))]);
    const edited = body.replace('Line 150 of', 'Line 150 of  a');
    expect([countWords(edited), countCharacters(edited, true)]).toEqual([1501, countGraphemes(visibleBodyText(edited).replace(/\s+/g, ''))]);
  });
});

describe('text cache', () => {
  it('drops the least recently used entries past its entry or length limit and never keeps an over-long key', () => {
    const cache = new TextCache<number>(10, 2);
    let made = 0;
    const get = (key: string) => cache.get(key, (text) => {
      made += 1;
      return text.length;
    });
    get('aa');
    get('bb');
    get('aa');
    get('cc');
    expect(cache.size).toBe(2);
    get('aa');
    expect(made).toBe(3);
    get('bb');
    expect(made).toBe(4);
    get('x'.repeat(11));
    get('x'.repeat(11));
    expect(made).toBe(6);
    get('ddddddddd');
    expect(cache.size).toBe(1);
  });
});
