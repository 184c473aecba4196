import { describe, expect, it } from 'vitest';
import { br, docOf, marked, node, para } from '@/editor/prose/testing';
import { proseSnapshot } from '@/editor/prose/snapshot';
import { exportManuscript, exportManuscriptProjection } from './projection';
import { manuscriptSerializer } from './serializer';
import { emptyProseTemplate } from '@/editor/prose/templates';

const item = (text: string) => node('list_item', null, para(null, text));
const cell = (type: string, attrs: Record<string, unknown>, text: string) => node(type, attrs, para(null, text));
const write = (...blocks: Parameters<typeof docOf>[0]) => exportManuscript(docOf(blocks));

describe('writing blocks', () => {
  it.each([
    ['decorated paragraph', [node('paragraph', { color: 'primary', bookmarked: true, alignment: 'center' }, 'Hi')], '<!-- tavrin:block color=primary bookmarked align=center -->\nHi'],
    ['default paragraph', [para(null, 'Hi')], 'Hi'],
    ['trailing break dropped, inner breaks kept', [para(null, 'a', br(), br(), 'b', br())], 'a\\\n\\\nb'],
    ['number and full stop', [para(null, '1. first')], '1\\. first'],
    // Every underscore is escaped, also between letters, so that text never reads back as emphasis.
    ['underscores', [para(null, 'snake_case _lead __init__')], 'snake\\_case \\_lead \\_\\_init\\_\\_'],
    ['leading ">"', [para(null, '> not a quote')], '\\> not a quote'],
    ['leading "1)"', [para(null, '1) not a list')], '1\\) not a list'],
    ['entity-like "&"', [para(null, '&copy; & more')], '&amp;copy; & more'],
    ['named highlight', [para(null, marked('x', ['highlight', { color: '#fff0a6' }]))], '=={yellow}x=='],
    ['other highlight colour', [para(null, marked('x', ['highlight', { color: '#123456' }]))], '=={#123456}x=='],
    ['colour with highlight', [para(null, marked('x', ['textColor', { color: '#FF0000' }], ['highlight', { color: '#C8EAC1' }]))], '=={text:#FF0000}=={green}x===='],
    ['link with its own address', [para(null, marked('https://a.example', ['link', { href: 'https://a.example' }]))], '[https://a.example](https://a.example)'],
    ['white space outside emphasis', [para(null, 'a', marked(' b ', ['em']), 'c')], 'a *b* c'],
    ['white space stays inside a link', [para(null, marked(' a ', ['link', { href: 'https://x.example' }], ['strong']), 'b')], '[ **a** ](https://x.example)b'],
    ['code with backticks', [para(null, marked('a`b', ['code']))], '`` a`b ``'],
    ['image and mention', [para(null, node('image', { src: 'attachment:abc', alt: 'A', title: 'Cap "q"' }), node('character', { alias: 'Kim' }))], '![A](attachment:abc "Cap \\"q\\"")(:Kim)'],
    ['ordered list from 9', [node('ordered_list', { order: 9, tight: true }, item('a'), item('b'), item('c'))], ' 9. a\n10. b\n11. c'],
    // Two paragraphs in an item need a blank line, which makes the list loose: it is written loose at once.
    ['tight list that cannot stay tight', [node('ordered_list', { order: 9, tight: true }, item('a'), node('list_item', null, para(null, 'b'), para(null, 'more')), item('c'))], ' 9. a\n\n10. b\n\n    more\n\n11. c'],
    ['two bullet lists in a row', [node('bullet_list', { tight: true }, item('a'), item('b')), node('bullet_list', { tight: false }, item('c'), item('d'))], '* a\n* b\n\n\n\n- c\n\n- d'],
    ['task items', [node('bullet_list', { tight: true }, node('list_item', { checked: true }, para(null, 'done')), node('list_item', { checked: false }, para(null, 'open')))], '* [x] done\n* [ ] open'],
    ['quote with a blank line', [node('blockquote', null, para(null, 'a'), para(null, 'b'))], '> a\n>\n> b'],
    ['code fence longer than its text', [node('code_block', { params: 'md' }, 'x\n````\ny')], '`````md\nx\n````\ny\n`````'],
    ['rule', [node('horizontal_rule', null)], '---'],
  ])('%s', (_name, blocks, body) => {
    expect(write(...blocks)).toBe(body);
  });

  it('writes merges, alignments, escaped bars and multi-paragraph cells, and no comment for a plain table', () => {
    const table = node(
      'table',
      null,
      node('table_row', null, cell('table_header', {}, 'A'), cell('table_header', { rowspan: 2, alignment: 'center' }, 'B'), cell('table_header', {}, 'C')),
      node('table_row', null, cell('table_cell', { alignment: 'right' }, 'x|y'), node('table_cell', null, para(null, 'p1'), para(null, 'p2'))),
    );
    expect(write(table)).toBe(
      '<!-- tavrin:table merges=0,1,2,1,1 alignments=1,0,2 -->\n| A | B | C |\n| --- | --- | --- |\n| x\\|y |  | p1&#10;&#10;p2 |',
    );
    const plain = node('table', null, node('table_row', null, cell('table_header', {}, 'A')), node('table_row', null, cell('table_cell', {}, 'b')));
    expect(write(plain)).toBe('| A |\n| --- |\n| b |');
  });

  it('refuses a document holding an attachment placeholder', () => {
    const doc = docOf([para(null, 'a'), node('attachment', { id: 'att-1', taskId: 't' })]);
    expect(() => exportManuscript(doc)).toThrow('ATTACHMENT_NOT_READY:att-1');
    expect(() => exportManuscript({ schemaVersion: 1, revision: -1, doc: {} })).toThrow('INVALID_PROSE_REVISION');
  });
});

describe('annotation section and block lengths', () => {
  const doc = docOf(
    [
      node('heading', { level: 1, color: 'red' }, 'Title'),
      para(null, 'text', node('annotation', { id: 'a', label: 1 }), node('annotation', { id: 'b', label: 2 })),
      para(null),
    ],
    { annotations: { a: 'First', b: 'Second\nline' }, template: null },
  );

  it('ends with a blank line and one definition per entry, continuation lines indented', () => {
    expect(exportManuscript(proseSnapshot(doc, 3))).toBe(
      '<!-- tavrin:block color=red -->\n# Title\n\ntext[^a][^b]\n\n<!-- tavrin:block -->\n\n[^a]: First\n[^b]: Second\n    line',
    );
  });

  it('gives lengths that sum to the body, the last one with the section', () => {
    const { body, blockLengths } = exportManuscriptProjection(doc);
    expect(blockLengths).toHaveLength(3);
    expect(blockLengths?.reduce((sum, length) => sum + length, 0)).toBe(body.length);
    expect(body.slice(0, blockLengths?.[0])).toBe('<!-- tavrin:block color=red -->\n# Title\n\n');
    expect(body.slice(blockLengths?.[0], (blockLengths?.[0] ?? 0) + (blockLengths?.[1] ?? 0))).toBe('text[^a][^b]\n\n');
    expect(manuscriptSerializer.serialize(doc)).toBe('<!-- tavrin:block color=red -->\n# Title\n\ntext[^a][^b]\n\n<!-- tavrin:block -->');
  });

  it('wraps diary and scheduler documents in their formats, without block lengths', () => {
    const diary = { ...emptyProseTemplate(), kind: 'diary' as const, date: '2026-03-04', diary: { version: 1 as const, entries: [{ date: '2026-03-01', text: 'old' }] } };
    const diaryDoc = docOf([para(null, 'today')], { template: diary, annotations: {} });
    expect(exportManuscriptProjection(diaryDoc)).toEqual({
      body: '<!--tavrin:diary-->\n{"version":1,"entries":[{"date":"2026-03-01","text":"old"},{"date":"2026-03-04","text":"today"}]}',
    });
    const scheduler = { ...emptyProseTemplate(), kind: 'scheduler' as const, scheduler: { dates: [], tasks: [], extra: ['kept'] } };
    const schedulerDoc = docOf([para(null, 'one'), para(null, 'two')], { template: scheduler, annotations: {} });
    expect(exportManuscript(schedulerDoc)).toBe('<!-- tavrin:scheduler:v1 -->\nkept\none\n\ntwo');
  });
});
