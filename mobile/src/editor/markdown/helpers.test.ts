import { describe, expect, it } from 'vitest';
import {
  annotationIdFromUrl,
  annotationReferences,
  isAnnotationDefinitionBlock,
  nextAnnotationNumber,
  normalizeAnnotationReferences,
  parseDocumentAnnotations,
  renderAnnotationReferences,
  rewriteAnnotationDefinitions,
  splitAnnotations,
  superscriptNumber,
} from './annotations';
import { applyBlockDecoration, parseBlockDecoration } from './blockComments';
import { imageAttachmentId, imageCaption, paragraphBlocks, referencedMarkdownImageIds } from './bodyBlocks';
import { highlightBackground } from './highlightColors';
import { parseMarkdownTable, serializeMarkdownTable, tableCellAlignment, tableCellContent, tableMergeAt } from './tables';

describe('block comments', () => {
  it.each([
    ['<!-- tavrin:block color=green bookmarked align=justify -->\nText', 'Text', { color: 'green', bookmarked: true, alignment: 'justify' }],
    ['<!-- tavrin:block color=highlight checked -->\nText', 'Text', { color: 'primary', bookmarked: true }],
    ['<!-- tavrin:block -->\nText', 'Text', { color: 'default', bookmarked: false }],
    // Out of order, unknown colour, no line feed, or a prefix: not a comment.
    ['<!-- tavrin:block align=left color=red -->\nText', null, { color: 'default', bookmarked: false }],
    ['<!-- tavrin:block color=purple -->\nText', null, { color: 'default', bookmarked: false }],
    ['<!-- tavrin:block color=red -->', null, { color: 'default', bookmarked: false }],
    ['> <!-- tavrin:block color=red -->\nText', null, { color: 'default', bookmarked: false }],
  ])('%j', (text, content, decoration) => {
    expect(parseBlockDecoration(text)).toEqual({ content: content ?? text, decoration });
  });

  it('replaces a comment already there, and removes it for the default', () => {
    const decorated = applyBlockDecoration('<!-- tavrin:block color=red -->\nText', { color: 'green', bookmarked: false, alignment: 'center' });
    expect(decorated).toBe('<!-- tavrin:block color=green align=center -->\nText');
    expect(applyBlockDecoration(decorated, { color: 'default', bookmarked: false })).toBe('Text');
  });
});

describe('annotations', () => {
  const text = 'Body[^a] and `[^code]` and[^b]\n\n```\n[^x]: in code\n```\n\n[^a]: First\n[^b]: Second\n    line two\n[^a]: duplicate';

  it('splits definitions off outside code, first text per id, references outside definitions', () => {
    const { body, definitions } = splitAnnotations(text);
    expect([...definitions]).toEqual([['a', 'First'], ['b', 'Second\nline two']]);
    expect(body).toBe('Body[^a] and `[^code]` and[^b]\n\n```\n[^x]: in code\n```\n\n\n\n');
    expect(annotationReferences(text).map((reference) => [reference.id, text.slice(reference.start, reference.end)])).toEqual([
      ['a', '[^a]'],
      ['b', '[^b]'],
    ]);
    expect(isAnnotationDefinitionBlock('  [^note-1]: x')).toBe(true);
    expect(isAnnotationDefinitionBlock('text [^a]: x')).toBe(false);
  });

  it('rewrites or removes definitions', () => {
    expect(rewriteAnnotationDefinitions('x[^a]\n\n[^a]: old\n[^b]: keep', { a: 'new\ntwo', b: null })).toBe('x[^a]\n\n[^a]: new\n    two\n');
  });

  it('turns a superscript into a reference by id, else by position, and rebuilds the section', () => {
    expect(normalizeAnnotationReferences('one² three¹\n\n[^x]: first\n[^y]: second')).toBe('one[^y] three[^x]\n\n[^x]: first\n[^y]: second');
    expect(normalizeAnnotationReferences('one²\n\n[^2]: by id\n[^y]: second')).toBe('one[^2]\n\n[^2]: by id\n[^y]: second');
    const unchanged = 'no superscripts[^a]\n\n[^a]: x';
    expect(normalizeAnnotationReferences(unchanged)).toBe(unchanged);
    expect(normalizeAnnotationReferences('⁹ without definitions')).toBe('⁹ without definitions');
  });

  it('moves a reference pushed onto the next line back to its anchored text', () => {
    const text2 = 'word\n[^a] rest\n\n[^a]: <!-- tavrin:anchor length=5 --> note';
    expect(normalizeAnnotationReferences(text2)).toBe('word[^a]\n rest\n\n[^a]: <!-- tavrin:anchor length=4 --> note');
  });

  it('numbers annotations by first reference, takes off anchors, and renders references as links', () => {
    const source = 'b[^b] a[^a] b again[^b] missing[^m]\n\n[^a]: <!-- tavrin:anchor length=1 --> Alpha\n[^b]: Beta';
    const annotations = parseDocumentAnnotations(source);
    expect(annotations).toEqual([
      { id: 'b', number: 1, text: 'Beta' },
      { id: 'a', number: 2, text: 'Alpha', anchorLength: 1 },
    ]);
    expect(nextAnnotationNumber(source)).toBe(3);
    expect(renderAnnotationReferences(source, annotations)).toBe(
      'b[¹](#tavrin-note-b) a[²](#tavrin-note-a) b again[¹](#tavrin-note-b) missing[^m]\n\n',
    );
    expect(annotationIdFromUrl('#tavrin-note-b')).toBe('b');
    expect(annotationIdFromUrl('#other')).toBeUndefined();
    expect(superscriptNumber(1203)).toBe('¹²⁰³');
  });
});

describe('tables', () => {
  const text = '<!-- tavrin:table merges=0,1,2,1 alignments=1,0,2 -->\n| A | B \\| b | C |\n| --- | :---: | --- |\n| x |  | y |';

  it('parses rows, offsets, merges and alignments', () => {
    const table = parseMarkdownTable(text);
    expect(table?.rows.map((row) => row.map((cell) => cell.text))).toEqual([['A', 'B \\| b', 'C'], ['x', '', 'y']]);
    const cell = table?.rows[0][1];
    expect(cell && text.slice(cell.start, cell.end)).toBe('B \\| b');
    expect(table?.merges).toEqual([{ row: 0, column: 1, rowSpan: 2, columnSpan: 1 }]);
    expect(table && [tableCellAlignment(table, 1, 1), tableCellAlignment(table, 1, 0), tableCellAlignment(table, 1, 2)]).toEqual([
      'center',
      'right',
      'left',
    ]);
    expect(table && tableMergeAt(table, 1, 1)).toEqual(table?.merges[0]);
  });

  it.each([
    ['no delimiter row', '| a |'],
    ['delimiter too short', '| a |\n| -- |'],
    ['row of another width', '| a | b |\n| --- | --- |\n| c |'],
    ['line without a bar', '| a |\n| --- |\nplain'],
    ['merge of one place', '<!-- tavrin:table merges=0,0,1,1 -->\n| a | b |\n| --- | --- |'],
    ['alignment index 4', '<!-- tavrin:table merges= alignments=0,0,4 -->\n| a |\n| --- |'],
    ['malformed comment', '<!-- tavrin:table merges=a -->\n| a |\n| --- |'],
  ])('%s is no table', (_name, source) => {
    expect(parseMarkdownTable(source)).toBeUndefined();
  });

  it('writes cells with escaped bars and line breaks, and reads cell line breaks back', () => {
    expect(serializeMarkdownTable([['a|b', 'c\r\nd'], ['e']], [], [{ row: 1, column: 0, alignment: 'justify' }])).toBe(
      '<!-- tavrin:table merges= alignments=1,0,3 -->\n| a\\|b | c&#10;d |\n| --- | --- |\n| e |  |',
    );
    expect(serializeMarkdownTable([])).toBe('');
    expect(tableCellContent('c&#10;d')).toBe('c\nd');
  });
});

describe('body blocks and images', () => {
  it('cuts after blank lines, keeping fenced code with blank lines in one block', () => {
    expect(paragraphBlocks('a\n\nb')).toEqual([{ id: 'paragraph-0', text: 'a\n\n' }, { id: 'paragraph-1', text: 'b' }]);
    expect(paragraphBlocks('')).toEqual([{ id: 'paragraph-0', text: '' }]);
    const fenced = 'intro\n\n<!-- tavrin:block color=red -->\n```js\none\n\ntwo\n```\nafter\n\nlast';
    expect(paragraphBlocks(fenced).map((block) => block.text)).toEqual([
      'intro\n\n',
      '<!-- tavrin:block color=red -->\n```js\none\n\ntwo\n```\n',
      'after\n\n',
      'last',
    ]);
  });

  it('recognises single attached images with captions and lists referenced attachments', () => {
    const hash = 'f'.repeat(64);
    const block = `<!-- tavrin:block align=center -->\n ![pic](attachment:${hash} "A \\"quoted\\" caption") `;
    expect(imageAttachmentId(block)).toBe(hash);
    expect(imageCaption(block)).toBe('A "quoted" caption');
    expect(imageCaption(`![](attachment:${hash})`)).toBe('');
    expect(imageCaption(`![](attachment:${hash} "see \\<em> a\\=\\=b&#10;&amp;copy;")`)).toBe('see <em> a==b\n&copy;');
    expect(imageAttachmentId(`text ![](attachment:${hash})`)).toBeUndefined();
    expect(referencedMarkdownImageIds(`![a](attachment:b1) ![b](https://x/y.png) ![c](attachment:b2) ![d](attachment:b1)`)).toEqual(['b1', 'b2']);
  });

  it('gives display colours for names and values', () => {
    expect([highlightBackground('blue', false), highlightBackground('blue', true), highlightBackground('#010203', true), highlightBackground('red', false)]).toEqual([
      '#C8E3FF',
      '#294D70',
      '#010203',
      '#FFF0A6',
    ]);
  });
});
