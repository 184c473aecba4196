import type { Node as ProseNode } from 'prosemirror-model';
import { describe, expect, it } from 'vitest';
import { br, docOf, marked, node, para } from '@/editor/prose/testing';
import { type StoredProseNode, storedProse } from '@/editor/prose/snapshot';
import { exportManuscript } from './projection';
import { importManuscript } from './reader';

const deco = (color: string, bookmarked = false, alignment = 'left') => ({ color, bookmarked, alignment });
const item = (attrs: Record<string, unknown>, ...content: ProseNode[]) => node('list_item', attrs, ...content);
const cell = (type: 'table_cell' | 'table_header', attrs: Record<string, unknown>, ...content: ProseNode[]) =>
  node(type, attrs, ...(content.length > 0 ? content : [para(null)]));
const row = (...cells: ProseNode[]) => node('table_row', null, ...cells);

// Documents covering every node and mark, and text that looks like the dialect's own syntax.
const corpus: [string, ProseNode][] = [
  [
    'blocks and decorations',
    docOf([
      node('heading', { level: 2, ...deco('red', true, 'center') }, 'Title # with hash #'),
      node('paragraph', deco('primary', true, 'center'), 'Decorated paragraph'),
      para(null, 'Plain paragraph with ', marked('bold', ['strong']), ', ', marked('italic', ['em']), ' and ', marked('gone', ['strike'])),
      node('horizontal_rule', deco('green')),
      node('code_block', { params: 'ts', ...deco('red') }, 'const a = 1;\n<!-- tavrin:block color=red -->\n```inner```\n\nlast'),
      node('code_block', { params: '' }, ''),
      node('heading', { level: 6 }, '#'),
    ]),
  ],
  [
    'hard breaks followed by Markdown-looking text',
    docOf([
      para(null, 'one', br(), '---', br(), '- dash', br(), '1. number', br(), '# hash', br(), '+ plus', br(), '> quote', br(), '1) paren'),
      para(null, '1) starts with a paren number'),
      para(null, '9. not a list'),
      para(null, '  leading spaces and trailing ', br(), '    four spaces', br(), '===', br(), '| a | b |', br(), '|---|---|'),
      para(null, '***'),
      para(null, 'a', br(), br(), 'b'),
      node('heading', { level: 1 }, 'head', br(), 'second line'),
    ]),
  ],
  [
    'escapes and entities',
    docOf([
      para(null, '&copy; &amp; &#10; &x a & b, snake_case _lead trail_ *star* `tick` ~tilde~ [br] <tag> \\slash'),
      para(null, 'a==b== =x= x= (:not-a-mention) [^not-a-ref] ![not](an image) !'),
      para(null, '[x] not a task'),
      para(null, '\u3000ideographic space\u00a0'),
    ]),
  ],
  [
    'marks in order and nested colours',
    docOf([
      para(
        null,
        marked('link', ['link', { href: 'https://example.com/a_(b)?q="x"&copy;', title: 'The "title"' }]),
        ' ',
        marked('https://example.com', ['link', { href: 'https://example.com', title: null }]),
        ' ',
        marked('yellow', ['highlight', { color: '#FFF0A6' }]),
        ' ',
        marked('custom', ['highlight', { color: '#123abc' }]),
        ' ',
        marked('coloured', ['textColor', { color: '#FF0000' }]),
        ' ',
        marked('both', ['textColor', { color: '#00FF00' }], ['highlight', { color: '#C8E3FF' }]),
        marked(' only colour', ['textColor', { color: '#00FF00' }]),
        ' ',
        marked('colour', ['textColor', { color: '#0000FF' }]),
        marked(' then both', ['textColor', { color: '#0000FF' }], ['highlight', { color: '#FFD2E3' }]),
        ' ',
        marked('all', ['em'], ['strong'], ['strike'], ['textColor', { color: '#111111' }], ['highlight', { color: '#E3D4FF' }]),
        ' ',
        marked('code `with` ticks', ['code']),
        ' ',
        marked('bold code', ['strong'], ['code']),
        ' ',
        marked(' spaced ', ['code']),
        ' ',
        marked('em ', ['em']),
        marked('em and strong', ['em'], ['strong']),
        ' ',
        marked('a=b', ['highlight', { color: '#FFF0A6' }]),
        ' ',
        marked('x == y', ['code'], ['highlight', { color: '#FFF0A6' }]),
        marked(' after', ['highlight', { color: '#FFF0A6' }]),
      ),
      para(null, marked('starts bold', ['strong']), ' then ', marked('x', ['link', { href: '#block-1', title: null }])),
      para(
        null,
        'word',
        marked('(aside)', ['em']),
        'glued ',
        marked('end.', ['strong']),
        'next a',
        marked('both', ['em'], ['strike']),
        'b',
        marked('😀', ['em']),
        '가',
        marked('"인용"', ['strong']),
        '다',
      ),
      // Emphasis runs that meet without text between them, next to punctuation.
      para(null, marked('1a=', ['em']), marked('a^<', ['strong']), ' ', marked('##a', ['strong']), marked('[x', ['em'])),
      para(null, marked('x', ['em'], ['strong']), marked('y', ['strong']), ' ', marked('b*', ['em'], ['strike']), marked('가~', ['strong'])),
    ]),
  ],
  [
    'inline nodes, Korean and emoji',
    docOf([
      para(
        null,
        '한국어 문장과 이모지 😀👍🏽 그리고 ',
        node('character', { alias: '민수' }),
        '가 말했다',
        node('annotation', { id: 'note-1', label: 1 }),
        ' ',
        node('image', { src: 'attachment:' + 'a'.repeat(64), alt: 'alt [text]', title: 'caption "q"' }),
        node('image', { src: 'https://example.com/p(1).png', alt: null, title: null }),
        node('annotation', { id: 'note-2', label: 2 }),
      ),
      para(null, node('character', { alias: 'Lead' }), ' at the start'),
    ], { annotations: { 'note-1': 'First note', 'note-2': 'Second note\nwith two lines\n\nand a gap' }, template: null }),
  ],
  [
    'lists and quotes',
    docOf([
      node('bullet_list', { tight: true }, item({}, para(null, 'one')), item({ checked: true }, para(null, 'done')), item({ checked: false }, para(null, 'open'), node('bullet_list', { tight: true }, item({}, para(null, 'nested'))))),
      node('bullet_list', { tight: false }, item({}, para(null, 'second list')), item({}, para(null, 'loose'), para(null, 'two paragraphs'))),
      node('ordered_list', { order: 9, tight: true }, item({}, para(null, 'nine')), item({}, para(null, 'ten')), item({}, para(null, 'eleven'), node('code_block', { params: '' }, 'code\n\n  indented'))),
      node('ordered_list', { order: 1, tight: true }, item({}, para(null, 'follows an ordered list'))),
      node('blockquote', null, para(null, 'quoted'), node('blockquote', null, para(null, 'deeper', br(), '- still text')), node('code_block', { params: 'js' }, 'x\n\ny')),
      node('bullet_list', { tight: true }, item({ checked: true }, para(null))),
    ]),
  ],
  [
    'nested decorations',
    docOf([
      node('blockquote', deco('red'), para(null, 'quote decorated, paragraph not'), node('paragraph', deco('green', true), 'second decorated')),
      node('blockquote', deco('primary'), node('paragraph', deco('primary'), 'same decoration on both')),
      node('bullet_list', { tight: true, ...deco('green') }, item({}, para(null, 'list decorated')), item(deco('red'), node('paragraph', deco('red'), 'item and paragraph'))),
      node('bullet_list', { tight: true }, item(deco('primary', false, 'right'), para(null, 'only the item'))),
      node('ordered_list', { order: 1, tight: false }, item({}, para(null, 'a'), node('paragraph', deco('default', true), 'bookmarked inside')), item({}, para(null, 'b'))),
    ]),
  ],
  [
    'tables with merges',
    docOf([
      node(
        'table',
        null,
        row(cell('table_header', {}, para(null, 'A')), cell('table_header', { rowspan: 2, alignment: 'center' }, para(null, 'B | pipe')), cell('table_header', {}, para(null, 'C'))),
        row(cell('table_cell', { alignment: 'right' }, para(null, 'r1')), cell('table_cell', {}, para(null, 'two'), para(null, 'paragraphs'))),
        row(cell('table_cell', { colspan: 2 }, para(null, marked('wide', ['strong']), br(), 'break')), cell('table_cell', {}, para(null, '&#10; literal'))),
        row(cell('table_cell', {}), cell('table_cell', { alignment: 'justify' }, para(null, '`code|pipe`')), cell('table_cell', {}, node('bullet_list', { tight: true }, item({}, para(null, 'in a cell'))))),
      ),
      node('table', null, row(cell('table_header', {}, para(null, 'plain')), cell('table_header', {}, para(null, 'head'))), row(cell('table_cell', {}, para(null, '1')), cell('table_cell', {}, para(null, '2')))),
      node('blockquote', null, para(null, 'table in a quote'), node('table', null, row(cell('table_header', { colspan: 2 }, para(null, 'wide head'))), row(cell('table_cell', {}, para(null, 'x')), cell('table_cell', { alignment: 'center' }, para(null, 'y'))))),
    ]),
  ],
];

function withoutIds(value: StoredProseNode): StoredProseNode {
  const attrs = value.attrs ? Object.fromEntries(Object.entries(value.attrs).filter(([key]) => key !== 'id')) : undefined;
  return { ...value, ...(attrs ? { attrs } : {}), ...(value.content ? { content: value.content.map(withoutIds) } : {}) };
}

describe('body round trip', () => {
  it.each(corpus)('%s reads back as written', (_name, doc) => {
    doc.check();
    const body = exportManuscript(doc);
    const read = importManuscript(body);
    expect(read.doc.content?.some((block) => block.type === 'preserved_source'), body).toBe(false);
    expect(withoutIds(read.doc), body).toEqual(withoutIds(storedProse(doc)));
    expect(exportManuscript(read)).toBe(body);
  });
});
