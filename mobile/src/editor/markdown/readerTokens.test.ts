import markdownIt from 'markdown-it';
import { describe, expect, it } from 'vitest';
import { usePlainTokens } from './readerTokens';

// The reader's tokens must be the parser's own tokens in all but how they are made: a parser version that adds
// or renames a field would otherwise leave it unset on every token the reader reads.
describe('plain tokens', () => {
  it('have the fields, values and prototype of the parser\'s own, block and inline', () => {
    const own = markdownIt();
    const plain = markdownIt();
    usePlainTokens(plain);
    const made = (md: typeof own) => {
      const block = new md.block.State('a', md, {}, []);
      const inline = new md.inline.State('a', md, {}, []);
      inline.pending = 'x';
      return [block.push('paragraph_open', 'p', 1), inline.push('em_open', 'em', 1), inline.tokens[0], new inline.Token('text', '', 0)];
    };
    const ownTokens = made(own);
    const plainTokens = made(plain);
    plainTokens.forEach((token, index) => {
      expect(Object.keys(token).sort()).toEqual(Object.keys(ownTokens[index]).sort());
      expect({ ...token }).toEqual({ ...ownTokens[index] });
      expect(Object.getPrototypeOf(token)).toBe(Object.getPrototypeOf(ownTokens[index]));
    });
  });

  it('parse a body to the same tokens', () => {
    const body = '# T\n\n- [x] a *b* **c**\n  > q\n\n| a | b |\n| - | - |\n| `c` | [d](e) |\n\n```\ncode\n```';
    const plain = markdownIt();
    usePlainTokens(plain);
    expect(plain.parse(body, {})).toEqual(markdownIt().parse(body, {}));
  });
});
