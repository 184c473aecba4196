import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { parseMarkdownTable } from '@/editor/markdown/tables';
import type { BookCharacter } from '@/records';
import { characterCropFrame, clampCharacterCrop } from './characterCrop';
import { characterDialogueLines, normalizeCharacterAlias } from './dialogueLines';
import { CODE_HIGHLIGHT_LIMIT, codeSpanColor, highlightCode } from './highlightCode';
import { MarkdownCache } from './MarkdownCache';
import { sameMarkdownProps } from './SafeMarkdown';
import { hasMarkdownTable, isPlainReadingText } from './plainText';
import { DEFAULT_READING_APPEARANCE, parseReadingAppearance, resolveReadingPresentation } from './readingAppearance';
import { textMatches } from './search';
import { joinDocumentBlocks, splitDocumentBody, TEXT_BLOCK_SIZE_ERROR } from './splitDocumentBody';
import { tableCellTypography, tableLayout } from './tableLayout';

describe('isPlainReadingText', () => {
  it.each([
    ['words and spaces', 'The tide came in slowly', true],
    ['two lines', 'First line\nsecond line', true],
    ['two equals signs', 'a == b', false],
    ['a link', 'see [here](https://a.example.com)', false],
    ['a hyphen item', '- milk', false],
    ['a number and a parenthesis', '3) eggs', false],
    ['four spaces of indent', '    code', false],
    ['two spaces before a break', 'line  \nnext', false],
    ['a tab at a line start', 'a\n\tb', false],
    ['a table', 'a | b\n--- | ---\n1 | 2', false],
  ])('%s', (_name, text, plain) => {
    expect(isPlainReadingText(text)).toBe(plain);
  });

  it('finds a table only with a delimiter row holding a pipe', () => {
    expect(hasMarkdownTable('| a | b |\n| :--- | ---: |')).toBe(true);
    expect(hasMarkdownTable('a | b\n---')).toBe(false);
  });
});

describe('MarkdownCache', () => {
  it('evicts the least recent entry by count and by key length, and never stores an oversized key', () => {
    const cache = new MarkdownCache<number>(10, 2);
    let computed = 0;
    const get = (key: string) => cache.get(key, () => ++computed);
    get('aa');
    get('bb');
    get('aa');
    get('cc');
    expect(cache.size).toBe(2);
    expect(get('aa')).toBe(1);
    expect(get('bb')).toBe(4);
    get('x'.repeat(11));
    expect(cache.size).toBe(2);
    // Eight more characters pass the bound of ten: the least recent key goes, the two most recent stay.
    get('dddddddd');
    expect(cache.size).toBe(2);
    expect(get('bb')).toBe(4);
    expect(get('aa')).toBe(7);
  });
});

describe('highlightCode', () => {
  it('colours a py fence as python, leaves an unlisted language and long code plain', () => {
    const python = highlightCode('def greet(name):\n    return "hi"', 'py');
    expect(python.find((token) => token.text === 'def')?.kind).toBe('keyword');
    expect(python.find((token) => token.text === '"hi"')?.kind).toBe('string');
    expect(highlightCode('x := 1', 'pascal')).toEqual([{ text: 'x := 1' }]);
    const long = `let a = 1;${' '.repeat(CODE_HIGHLIGHT_LIMIT - 9)}`;
    expect(highlightCode(long, 'javascript')).toEqual([{ text: long }]);
  });

  it.each([
    ['comment', false, '#62626B'],
    ['string', true, '#A8D5A2'],
    ['keyword', false, '#7040A0'],
    ['number', true, '#F1BC8B'],
    ['class-name', false, '#245E97'],
    ['punctuation', false, undefined],
  ])('%s in the %s scheme', (kind, dark, colour) => {
    expect(codeSpanColor(kind as string, dark as boolean)).toBe(colour);
  });
});

describe('tables', () => {
  it('lays a two-column table of 302 px out in 150 px columns with 36 px rows and clamped type', () => {
    const table = parseMarkdownTable('| a | b |\n| --- | --- |\n| 1 | 2 |');
    expect(table).toBeDefined();
    const layout = tableLayout(table!, 302);
    expect(layout.columnWidth).toBe(150);
    expect(layout.cells.map((cell) => cell.height)).toEqual([36, 36, 36, 36]);
    expect(tableCellTypography(150)).toEqual({ fontSize: 14, lineHeight: 21 });
    expect(tableCellTypography(32)).toEqual({ fontSize: 10, lineHeight: 15 });
  });

  it('spreads the shortfall of a merged cell over the rows it spans', () => {
    const table = parseMarkdownTable('<!-- tavrin:table merges=1,0,2,1 -->\n| a | b |\n| --- | --- |\n| 1 | 2 |\n| 3 | 4 |');
    expect(table?.merges).toHaveLength(1);
    const layout = tableLayout(table!, 302, { '1-0': 100 });
    const merged = layout.cells.find((cell) => cell.row === 1 && cell.column === 0);
    expect(merged?.height).toBe(100);
    expect(layout.cells.find((cell) => cell.row === 1 && cell.column === 1)?.height).toBe(50);
    expect(layout.cells.some((cell) => cell.row === 2 && cell.column === 0)).toBe(false);
  });
});

const mina: BookCharacter = { id: 'c1', name: 'Mina', alias: 'Mina', previousAliases: ['Minna'] };

describe('characterDialogueLines', () => {
  it('names a character by a colon token or a bracketed token in any case, and through a previous alias', () => {
    const lines = characterDialogueLines(':mina Hello there  \n(:MINA) Again\n:minna Old name\nNarration', [mina]);
    expect(lines).toEqual([
      { character: mina, text: 'Hello there' },
      { character: mina, text: 'Again' },
      { character: mina, text: 'Old name' },
      { text: 'Narration' },
    ]);
  });

  it.each([
    ['no characters', ':mina Hi', []],
    ['a fenced code line', ':mina Hi\n```\ncode', [mina]],
    ['no line names one', ':someone Hi', [mina]],
  ])('gives nothing with %s', (_name, text, characters) => {
    expect(characterDialogueLines(text, characters as BookCharacter[])).toBeUndefined();
  });

  it('normalises aliases', () => {
    expect(normalizeCharacterAlias('  :Mina ')).toBe('Mina');
  });
});

describe('portrait crop', () => {
  it('places a 200 x 100 picture zoomed twice at x 0, y 1 in a 36 px circle', () => {
    expect(characterCropFrame(36, 200, 100, { zoom: 2, x: 0, y: 1 })).toEqual({ width: 144, height: 72, left: -0, top: -36 });
    expect(clampCharacterCrop({ zoom: 9, x: -1, y: 2 })).toEqual({ zoom: 6, x: 0, y: 1 });
  });
});

describe('reading appearance', () => {
  it('reads stored options, counting a non-boolean as on and anything unreadable as the default', () => {
    expect(parseReadingAppearance('{"typography":false,"dialogue":"no"}')).toEqual({ typography: false, dialogue: true });
    expect(parseReadingAppearance('not json')).toEqual(DEFAULT_READING_APPEARANCE);
  });

  it('grows the type by two and spaces it out when larger reading type is on', () => {
    const typography = { fontSize: 14, lineHeight: 28, maxWidth: 720 };
    expect(resolveReadingPresentation(typography, { typography: true, dialogue: true }, '#111111')).toEqual({
      fontSize: 16, lineHeight: 30, letterSpacing: 0.16, maxWidth: 720, dialogueStyle: { fontWeight: '600', color: '#111111' },
    });
    expect(resolveReadingPresentation(typography, { typography: false, dialogue: false })).toEqual({ fontSize: 14, lineHeight: 28, letterSpacing: 0, maxWidth: 720 });
  });
});

describe('splitDocumentBody', () => {
  it.each([
    ['5,000 letters', 'a'.repeat(5000), [1536, 1536, 1536, 392]],
    ['a line break at 1,000 moves the first cut after it', `${'a'.repeat(1000)}\n${'b'.repeat(3000)}`, [1001, 1536, 1464]],
    ['a line break at 700 does not', `${'a'.repeat(700)}\n${'b'.repeat(1000)}`, [1536, 165]],
  ])('%s', (_name, text, sizes) => {
    expect(splitDocumentBody(text, 1536).map((block) => block.text.length)).toEqual(sizes);
  });

  it('never cuts inside a joined emoji and refuses a small size', () => {
    const family = '👩‍👩‍👧‍👦';
    const text = `${'a'.repeat(1530)}${family}${'b'.repeat(100)}`;
    const [first] = splitDocumentBody(text, 1536);
    expect(first.text.endsWith(family)).toBe(true);
    expect(() => splitDocumentBody('x', 255)).toThrow(TEXT_BLOCK_SIZE_ERROR);
    expect(splitDocumentBody('', 256)).toEqual([{ id: 'text-0', text: '' }]);
  });

  it('gives the text back when the pieces are joined', () => {
    fc.assert(fc.property(fc.string({ unit: 'grapheme', maxLength: 2000 }), fc.integer({ min: 256, max: 600 }), (text, size) => {
      const blocks = splitDocumentBody(text, size);
      expect(joinDocumentBlocks(blocks)).toBe(text);
      expect(blocks.every((block, index) => block.id === `text-${index}`)).toBe(true);
    }));
  });
});

describe('search', () => {
  it('finds a capital accented letter for a lower-case one unless case-sensitive', () => {
    expect(textMatches('École', 'é', false)).toEqual([{ start: 0, end: 1 }]);
    expect(textMatches('École', 'é', true)).toEqual([]);
    expect(textMatches('a.b', '.', false)).toEqual([{ start: 1, end: 2 }]);
  });
});

describe('sameMarkdownProps', () => {
  const base = { children: 'text', annotations: [], cellStyle: { fontSize: 12, lineHeight: 18, textAlign: 'left' as const } };
  it.each([
    ['new handler functions alone', { ...base, onAnnotationPress: () => undefined }, { ...base, onAnnotationPress: () => undefined }, true],
    ['two empty annotation lists', { ...base, annotations: [] }, { ...base, annotations: [] }, true],
    ['equal cell styles', base, { ...base, cellStyle: { ...base.cellStyle } }, true],
    ['another text', base, { ...base, children: 'other' }, false],
    ['another annotation list', { ...base, annotations: [{ id: 'a', number: 1, text: 'x' }] }, { ...base, annotations: [{ id: 'a', number: 1, text: 'x' }] }, false],
    ['another search', base, { ...base, search: 'x' }, false],
  ])('%s', (_name, a, b, same) => {
    expect(sameMarkdownProps(a, b)).toBe(same);
  });
});
