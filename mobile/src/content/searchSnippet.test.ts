import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { MARK_CLOSE, MARK_OPEN, SNIPPET_LENGTH, searchSnippet } from './searchSnippet';

const long = (word: string, times: number) => Array.from({ length: times }, () => word).join(' ');
const isWellFormed = (text: string) => !/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/.test(text);

describe('search snippet', () => {
  it.each([
    ['a short body, every match marked', 'The sea is calm; the Sea is wide.', 'sea', 'The <mark>sea</mark> is calm; the <mark>Sea</mark> is wide.'],
    ['dialect markers and block comments are not shown', '<!-- tavrin:block color=red bookmarked -->\n# Harbour\n\n**Bold** ==sea== [link](https://x.example)', 'sea',
      'Harbour Bold <mark>sea</mark> link'],
    ['a match only in markup gives the start of the text', '<!-- tavrin:block bookmarked -->\nPlain words', 'tavrin', 'Plain words'],
    ['marker text in the body never reads as a marker', 'a <ma<mark>rk>sea</mark> b', 'sea', 'a <mark>sea</mark> b'],
    ['a query of regular expression characters matches itself', 'costs (1+1)* here', '(1+1)*', 'costs <mark>(1+1)*</mark> here'],
  ])('%s', (_case, body, query, snippet) => {
    expect(searchSnippet(body, query)).toBe(snippet);
  });

  it('keeps a window around a match deep in a long body, with ellipses where it was cut', () => {
    const body = `${long('before', 200)} harbour ${long('after', 200)}`;
    const snippet = searchSnippet(body, 'harbour');
    expect(snippet.startsWith('…')).toBe(true);
    expect(snippet.endsWith('…')).toBe(true);
    expect(snippet).toContain(`${MARK_OPEN}harbour${MARK_CLOSE}`);
    expect(Array.from(snippet.replace(MARK_OPEN, '').replace(MARK_CLOSE, '')).length).toBe(SNIPPET_LENGTH + 2);
    // Forty code points lead the match.
    expect(snippet.indexOf(MARK_OPEN)).toBe(41);
  });

  it('cuts by code points, never inside a surrogate pair', () => {
    const body = `${'🙂'.repeat(300)} sea`;
    const snippet = searchSnippet(body, 'sea');
    expect(isWellFormed(snippet)).toBe(true);
    expect(snippet).toBe(`…${'🙂'.repeat(SNIPPET_LENGTH - 4)} <mark>sea</mark>`);
  });

  it('is always well-formed text holding a piece of the plain text and no more than its length', () => {
    const letter = fc.constantFrom('a', 'b', ' ', '🙂', '한', '*', '<', '>', '\n', '#');
    fc.assert(fc.property(fc.array(letter, { maxLength: 400 }).map((parts) => parts.join('')), fc.constantFrom('a', 'b🙂', '한', 'x'), (body, query) => {
      const snippet = searchSnippet(body, query);
      expect(isWellFormed(snippet)).toBe(true);
      const bare = snippet.replaceAll(MARK_OPEN, '').replaceAll(MARK_CLOSE, '').replace(/^…/, '').replace(/…$/, '');
      expect(Array.from(bare).length).toBeLessThanOrEqual(SNIPPET_LENGTH);
      expect(snippet.split(MARK_OPEN).length).toBe(snippet.split(MARK_CLOSE).length);
    }));
  });
});
