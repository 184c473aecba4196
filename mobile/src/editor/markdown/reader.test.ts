import { describe, expect, it } from 'vitest';
import type { StoredProseNode } from '@/editor/prose/snapshot';
import { exportManuscript } from './projection';
import { importManuscript } from './reader';

const blocks = (body: string) => importManuscript(body).doc.content ?? [];
const isPreserved = (body: string) => blocks(body)[0]?.type === 'preserved_source';
const decorationOf = (node: StoredProseNode | undefined) => ({ color: node?.attrs?.color, bookmarked: node?.attrs?.bookmarked });

describe('reading a body', () => {
  it('reads a single line feed as a line break and numbers ids from import-0', () => {
    const snapshot = importManuscript('Hello\nworld\n\n---');
    expect(snapshot).toMatchObject({ schemaVersion: 1, revision: 0 });
    expect(snapshot.doc.content).toEqual([
      {
        type: 'paragraph',
        attrs: { id: 'import-0', alignment: 'left', color: 'default', bookmarked: false },
        content: [{ type: 'text', text: 'Hello' }, { type: 'hard_break' }, { type: 'text', text: 'world' }],
      },
      { type: 'horizontal_rule', attrs: { id: 'import-1', alignment: 'left', color: 'default', bookmarked: false } },
    ]);
  });

  it.each([
    ['raw tag', 'a <div> b', true],
    ['closing tag', 'a </span>', true],
    ['stray comment', '<!-- tavrin:block color=purple -->\ntext', true],
    ['escaped tag', 'a \\<div> b', false],
    ['tag in code', 'a `<div>` b\n\n```\n<div>\n```', false],
    ['comparison', 'a < b and 1<2', false],
    ['relative link', '[x](docs/page)', true],
    ['script link', '[x](javascript:alert(1))', true],
    ['table merge outside the table', '<!-- tavrin:table merges=0,0,1,5,0 -->\n| a | b |\n| --- | --- |', true],
    ['overlapping merges', '<!-- tavrin:table merges=0,0,2,1,0;1,0,1,2,0 -->\n| a | b |\n| --- | --- |\n| c | d |', true],
  ])('%s: preserved source is %s', (_name, body, preserved) => {
    expect(isPreserved(body)).toBe(preserved);
  });

  it('keeps the whole text as preserved source with an empty tail paragraph and no annotations', () => {
    const body = 'a <b>bold</b>\n\n[^n]: note';
    expect(importManuscript(body).doc).toEqual({
      type: 'doc',
      attrs: { template: null, annotations: {} },
      content: [
        { type: 'preserved_source', attrs: { source: body } },
        { type: 'paragraph', attrs: { id: 'import-tail', alignment: 'left', color: 'default', bookmarked: false } },
      ],
    });
    expect(exportManuscript(importManuscript(body))).toBe(body);
  });

  it('reads highlights: unknown brace text stays, an escaped "==" does not close, hex colours are kept', () => {
    const [red, escaped, hex, code] = blocks(
      '=={red}x==\n\n=={blue}a\\==b==\n\n=={#abcdef}c== and =={text:#010203}d==\n\n=={green}`a == b` \\`==`',
    );
    expect(code.content?.map((n) => [n.text, n.marks?.map((mark) => mark.type)])).toEqual([
      ['a == b', ['code', 'highlight']],
      [' `', ['highlight']],
      ['`', undefined],
    ]);
    expect(red.content).toEqual([{ type: 'text', text: '{red}x', marks: [{ type: 'highlight', attrs: { color: '#FFF0A6' } }] }]);
    expect(escaped.content).toEqual([{ type: 'text', text: 'a==b', marks: [{ type: 'highlight', attrs: { color: '#C8E3FF' } }] }]);
    expect(hex.content?.map((n) => n.marks?.[0])).toEqual([
      { type: 'highlight', attrs: { color: '#abcdef' } },
      undefined,
      { type: 'textColor', attrs: { color: '#010203' } },
    ]);
  });

  it('reads task markers only when white space follows them', () => {
    const [list] = blocks('* [x] done\n* [ ] open\n* [x]glued\n* \\[x\\] escaped\n* [ \\] closed by an escape\n* [x]\\* star');
    expect(list.content?.map((item) => [item.attrs?.checked, item.content?.[0].content?.[0].text])).toEqual([
      [true, 'done'],
      [false, 'open'],
      [null, '[x]glued'],
      [null, '[x] escaped'],
      [null, '[ ] closed by an escape'],
      [null, '[x]* star'],
    ]);
  });

  it.each([
    ['inside emphasis and at the end', 'x *a\\*b*\\_c \\\\ d\\', [['x ', []], ['a*b', ['em']], ['_c \\ d\\', []]]],
    ['"~" right before a closing "~~"', 'ab ~~*c*\\~~~', [['ab ', []], ['c', ['em', 'strike']], ['~', ['strike']]]],
  ])('reads escaped characters as text: %s', (_name, body, pieces) => {
    const [paragraph] = blocks(body);
    expect(paragraph.content?.map((node) => [node.text, (node.marks ?? []).map((mark) => mark.type)])).toEqual(pieces);
  });

  it('reads reference definitions from anywhere, the body\'s own before those in cells', () => {
    const body = '[a] and [b]\n\n| x |\n| --- |\n| [a]: https://x.org/cell-a&#10;&#10;[b]: https://x.org/cell-b&#10;&#10;z |\n\n[a]: https://x.org/body-a';
    const [paragraph] = blocks(body);
    expect(paragraph.content?.filter((node) => node.marks).map((node) => [node.text, node.marks?.[0].attrs?.href])).toEqual([
      ['a', 'https://x.org/body-a'],
      ['b', 'https://x.org/cell-b'],
    ]);
  });

  it('hands a comment to the blocks opening on its line, lists aside', () => {
    const [paragraph] = blocks('<!-- tavrin:block color=highlight checked -->\ntext');
    expect(decorationOf(paragraph)).toEqual({ color: 'primary', bookmarked: true });
    const [quote] = blocks('<!-- tavrin:block color=red align=right -->\n> quoted\n>\n> second');
    expect([quote.attrs?.color, quote.content?.[0].attrs?.color, quote.content?.[1].attrs?.color]).toEqual(['red', 'red', 'default']);
    expect(quote.content?.[0].attrs?.alignment).toBe('right');
    const [list] = blocks('<!-- tavrin:block color=green -->\n* one\n* two');
    const first = list.content?.[0];
    expect([list.attrs?.color, first?.attrs?.color, first?.content?.[0].attrs?.color, list.content?.[1].attrs?.color]).toEqual([
      'default',
      'green',
      'green',
      'default',
    ]);
  });

  it('starts a new block at a comment line after text, unless a quote or list goes on after it', () => {
    const [first, second] = blocks('para\n<!-- tavrin:block color=red -->\nnext');
    expect([first.content?.[0].text, second?.attrs?.color]).toEqual(['para', 'red']);
    const [list] = blocks('* a\n<!-- tavrin:block color=green -->\n* b');
    expect([list.attrs?.tight, list.content?.[1].attrs?.color]).toEqual([true, 'green']);
  });

  it('leaves comment lines inside fenced code as code', () => {
    const [code, after] = blocks('```\n<!-- tavrin:block color=red -->\n```\n\nafter');
    expect(code.content?.[0].text).toBe('<!-- tavrin:block color=red -->');
    expect(decorationOf(after)).toEqual({ color: 'default', bookmarked: false });
  });

  it('reads mentions and annotation references anywhere in text', () => {
    const snapshot = importManuscript('(:Kim) met(:Lee).[^b] and[^zz]\n\n[^a]: first\n[^b]: second\n    more');
    const content = snapshot.doc.content?.[0].content;
    expect(content?.filter((n) => n.type !== 'text').map((n) => n.attrs)).toEqual([
      { alias: 'Kim' },
      { alias: 'Lee' },
      { id: 'b', label: 2 },
      { id: 'zz', label: '*' },
    ]);
    expect(snapshot.doc.attrs?.annotations).toEqual({ a: 'first', b: 'second\nmore' });
  });

  it('leaves superscript numbers as text', () => {
    const content = blocks('note²\n\n[^a]: one\n[^b]: two')[0].content;
    expect(content).toEqual([{ type: 'text', text: 'note²' }]);
  });

  it('rebuilds merged table cells and their alignments', () => {
    const [table] = blocks('<!-- tavrin:table merges=0,1,2,1,1 alignments=1,0,2 -->\n| A | B | C |\n| :---: | --- | --- |\n| x |  | y |');
    const cells = table.content?.map((row) => row.content?.map((c) => [c.type, c.attrs?.colspan, c.attrs?.rowspan, c.attrs?.alignment]));
    expect(cells).toEqual([
      [['table_header', 1, 1, 'center'], ['table_header', 1, 2, 'center'], ['table_header', 1, 1, 'left']],
      [['table_cell', 1, 1, 'right'], ['table_cell', 1, 1, 'left']],
    ]);
  });

  it('reads a diary body as the first entry with the diary template', () => {
    const body = '<!--tavrin:diary-->\n{"version":1,"entries":[{"date":"2026-01-02","text":"*first*"},{"date":"2026-01-05","text":"later"}]}';
    const snapshot = importManuscript(body);
    expect(snapshot.doc.attrs?.template).toMatchObject({ kind: 'diary', date: '2026-01-02' });
    expect(snapshot.doc.content?.[0].content).toEqual([{ type: 'text', text: 'first', marks: [{ type: 'em' }] }]);
    expect(exportManuscript(snapshot)).toBe(body);
  });

  it('gives an empty item and an empty quote the paragraph the schema wants', () => {
    const [list, quote] = blocks('* \n* > quoted\n\n>');
    expect(list.content?.map((item) => item.content?.map((child) => child.type))).toEqual([['paragraph'], ['paragraph', 'blockquote']]);
    expect(quote.content?.map((child) => child.type)).toEqual(['paragraph']);
  });

  it('reads an empty body as one empty paragraph', () => {
    expect(blocks('')).toEqual([{ type: 'paragraph', attrs: { id: 'import-0', alignment: 'left', color: 'default', bookmarked: false } }]);
  });
});
