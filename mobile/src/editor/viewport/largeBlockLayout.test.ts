import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { breakOpportunities } from '@/export/pdfTypography';
import { runEndAt, runEnds } from './largeBlockLayout';

// The runs a text is cut into when the measure asks for an end every `size` characters: where each starts.
const runsOf = (text: string, size: number) => {
  const ends = runEnds(text, (start) => start + size);
  return ends.map((end, index) => text.slice(index === 0 ? 0 : ends[index - 1], end));
};

const graphemeStarts = (text: string) => Array.from(new Intl.Segmenter().segment(text), (part) => part.index);

describe('where a run of a long paragraph ends', () => {
  it.each([
    ['English: back to the start of the word the end falls in', 'The lamps along the quay', 18, 'The lamps along '],
    ['English: an end already at a word start stays', 'The lamps along the quay', 16, 'The lamps along '],
    ['English: after every space of a wide gap', 'went out   one by one', 12, 'went out   '],
    ['Korean with spaces: at a space, never between the syllables of a word', '부두의 등불이 하나씩 꺼졌다', 9, '부두의 등불이 '],
    ['Japanese without spaces: between two letters', '港の灯りが一つずつ消えた', 5, '港の灯りが'],
    ['Japanese: never before closing punctuation', '灯りが消えた。次の夜', 6, '灯りが消え'],
    ['an emoji sequence at the end stays whole', 'ab👩‍👩‍👧cd', 4, 'ab'],
    ['a combining accent stays with its letter', 'cafe\u0301 noir', 4, 'caf'],
    ['a word longer than the run: between graphemes', 'Wwwwwwwwwwwwwwwwwwww end', 7, 'Wwwwwww'],
    ['a word of emoji longer than the run: never inside a surrogate pair', '🙂🙂🙂🙂🙂', 3, '🙂'],
    ['the end of the text', 'The quay', 20, 'The quay'],
  ])('%s', (_what, text, end, run) => {
    expect(text.slice(0, runEndAt(text, 0, end))).toBe(run);
  });

  it('answers a grapheme boundary after the start when the end falls inside its first grapheme', () => {
    expect(runEndAt('👩‍👩‍👧 x', 0, 1)).toBe('👩‍👩‍👧'.length);
    expect(runEndAt('\u{1F1EB}\u{1F1F7}\u{1F1E9}\u{1F1EA}', 0, 3)).toBe(4);
  });

  it.each([
    ['English', ' The lamps along the quay went out one by one.'.repeat(40), 97, /\s$/u],
    ['Korean with spaces', ' 부두의 등불이 하나씩 꺼졌다.'.repeat(40), 37, /\s$/u],
    ['Japanese without spaces', '港の灯りが一つずつ消えた。'.repeat(40), 23, /[^。]$/u],
  ])('cuts %s into runs that end where a line may break and rejoin to the text', (_what, text, size, ending) => {
    const runs = runsOf(text, size);
    expect(runs.join('')).toBe(text);
    expect(runs.length).toBeGreaterThan(3);
    for (const run of runs.slice(0, -1)) {
      expect(run).toMatch(ending);
      expect(run.length).toBeLessThanOrEqual(size);
    }
  });

  it('gives one run when the measure finds no end before the text ends', () => {
    expect(runEnds('The quay', () => 0)).toEqual([8]);
    expect(runEnds('', (start) => start + 4)).toEqual([]);
  });

  it('rejoins to the text, and every end is a break opportunity or, in a word longer than the run, a grapheme boundary', () => {
    const word = fc.constantFrom('a', 'lamps', 'quay', 'Wwwwwwwwwwwwwwwwwwwwwwwww', '부두의', '등불이', '港', 'の灯り', '。', 'e\u0301', '👩‍👩‍👧', '🙂', '\u{1F1EB}\u{1F1F7}', 'well-known');
    const gap = fc.constantFrom('', ' ', '  ');
    fc.assert(fc.property(fc.array(fc.tuple(word, gap), { minLength: 1, maxLength: 40 }), fc.integer({ min: 1, max: 40 }), (parts, size) => {
      const text = parts.map(([w, g]) => w + g).join('');
      const ends = runEnds(text, (start) => start + size);
      const runs = ends.map((end, index) => text.slice(index === 0 ? 0 : ends[index - 1], end));
      expect(runs.join('')).toBe(text);
      const breaks = new Set(breakOpportunities(text));
      const graphemes = new Set(graphemeStarts(text));
      ends.slice(0, -1).forEach((end, index) => {
        const start = index === 0 ? 0 : ends[index - 1];
        expect(end).toBeGreaterThan(start);
        expect(graphemes.has(end)).toBe(true);
        // Not at a break only where the run holds no break at all: a word longer than the run.
        if (!breaks.has(end)) expect([...breaks].some((at) => at > start && at <= start + size)).toBe(false);
      });
    }));
  });
});
