import { Mark, Node as ProseNode } from 'prosemirror-model';
import { describe, expect, it } from 'vitest';
import { br, docOf, marked, node, para } from '@/editor/prose/testing';
import { proseSchema } from '@/editor/prose/schema';
import type { StoredProseNode } from '@/editor/prose/snapshot';
import { exportManuscript } from './projection';
import { importManuscript } from './reader';
import { writtenDocument } from './writtenForm';

function withoutIds(value: StoredProseNode): StoredProseNode {
  const attrs = value.attrs ? Object.fromEntries(Object.entries(value.attrs).filter(([key]) => key !== 'id')) : undefined;
  return { ...value, ...(attrs ? { attrs } : {}), ...(value.content ? { content: value.content.map(withoutIds) } : {}) };
}

/** Writes `doc`, reads it back and writes that again; returns the body and what it read as. */
function roundTrip(doc: ProseNode): { body: string; read: StoredProseNode } {
  doc.check();
  const body = exportManuscript(doc);
  const snapshot = importManuscript(body);
  expect(snapshot.doc.content?.[0]?.type, body).not.toBe('preserved_source');
  expect(exportManuscript(snapshot), body).toBe(body);
  return { body, read: withoutIds(snapshot.doc) };
}

const stored = (doc: ProseNode) => withoutIds(doc.toJSON() as StoredProseNode);
const cell = (type: string, attrs: Record<string, unknown>, ...content: ProseNode[]) => node(type, attrs, ...content);
const item = (...content: ProseNode[]) => node('list_item', null, ...content);
const mark = (leaf: ProseNode, ...marks: [string, Record<string, unknown>?][]) =>
  leaf.mark(Mark.setFrom(marks.map(([name, attrs]) => proseSchema.mark(name, attrs))));
const image = (attrs: Record<string, unknown>, ...marks: [string, Record<string, unknown>?][]) => mark(proseSchema.node('image', attrs), ...marks);
const notes = (annotations: Record<string, string>) => ({ annotations, template: null });

// Documents the editor can hold whose text, marks and blocks must all come back exactly.
const exact: [string, ProseNode][] = [
  ['underscores in words', docOf([para(null, 'call __init__ first, ___x___ and snake_case')])],
  ['italic word made of underscores', docOf([para(null, marked('__init__', ['em']))])],
  ['image description with underscores', docOf([para(null, image({ src: 'attachment:abc', alt: '__init__ 다이어그램' }))])],
  ['italic, bold and both glued (Korean)', docOf([para(null, marked('가', ['em']), marked('나', ['strong']), marked('다', ['em'], ['strong']))])],
  ['italic, both and bold glued', docOf([para(null, marked('A', ['em']), marked('B', ['em'], ['strong']), marked('C', ['strong']))])],
  ['italic and bold partly overlapping', docOf([para(null, marked('a', ['em']), marked('b', ['em'], ['strong']), marked('c', ['strong']), 'd')])],
  [
    'marks next to punctuation, emoji and an image',
    docOf([para(null, 'a', marked(')', ['em']), marked('💻', ['strong']), image({ src: 'https://x.org/i.png' }, ['em'], ['strong']), 'b')]),
  ],
  [
    'link over an annotation reference',
    docOf(
      [para(null, marked('see ', ['link', { href: 'https://example.com' }]), mark(node('annotation', { id: 'n1', label: 1 }), ['link', { href: 'https://example.com' }]), marked(' more', ['link', { href: 'https://example.com' }]))],
      notes({ n1: 'note' }),
    ),
  ],
  ['link text starting with a caret', docOf([para(null, marked('^x', ['link', { href: 'https://example.com' }]))])],
  ['empty paragraphs and one of line breaks only', docOf([para(null, 'a'), para(null), para(null, 'b')])],
  [
    'decorated empty paragraph keeps its bookmark',
    docOf([para(null, 'a'), node('paragraph', { bookmarked: true, color: 'red' }), para(null, 'b'), node('paragraph', { alignment: 'center' })]),
  ],
  ['note text starting with code', docOf([para(null, 'x', node('annotation', { id: 'n1', label: 1 }))], notes({ n1: '`code` first' }))],
  [
    'highlighted image whose caption holds "=="',
    docOf([para(null, image({ src: 'https://x.org/i.png', title: 'a==b' }, ['highlight', { color: '#FFF0A6' }]))]),
  ],
  [
    'heading with a line break in a table cell',
    docOf([node('table', null, node('table_row', null, cell('table_header', {}, node('heading', { level: 2 }, 'a', br(), 'b'))))]),
  ],
  [
    'code mark on an image, an annotation reference and a mention',
    docOf(
      [para(null, 'x ', image({ src: 'https://x.org/i.png', alt: 'a`b' }, ['code']), marked('y', ['code']), mark(node('annotation', { id: 'n1', label: 1 }), ['code']), mark(node('character', { alias: 'Kim' }), ['code'], ['em']))],
      notes({ n1: 'note' }),
    ),
  ],
  [
    'decorated paragraphs in table cells',
    docOf([node('table', null, node('table_row', null, cell('table_header', {}, node('paragraph', { color: 'green' }, 'a'), node('paragraph', { bookmarked: true }, 'b'))))]),
  ],
  [
    '"<" before a letter in a target, title, caption and name',
    docOf([
      para(
        null,
        marked('t', ['link', { href: 'https://x.org/?q=<script', title: 'see <em>' }]),
        image({ src: 'https://x.org/<The_Little_Prince>.png', alt: '<The Little Prince> cover', title: '<b>' }),
        node('character', { alias: '<Kim>' }),
      ),
    ]),
  ],
  [
    'table with an alignment and a cell line starting with "|"',
    docOf([node('table', null, node('table_row', null, cell('table_header', { alignment: 'center' }, para(null, '| a |', br(), '| --- |')), cell('table_header', {}, para(null, 'a\\|b'))))]),
  ],
  [
    'list items whose second block is a code block or a rule',
    docOf([node('bullet_list', { tight: true }, item(para(null), node('code_block', { params: '' }, 'code')), item(para(null, 'x'), node('horizontal_rule', null)))]),
  ],
  [
    'table in a quote in a list item, then an item whose link target holds "|"',
    docOf(
      [
        node(
          'bullet_list',
          { tight: true },
          item(node('paragraph', { bookmarked: true }), node('blockquote', null, node('table', null, node('table_row', null, cell('table_header', { alignment: 'center' }, node('paragraph', { bookmarked: true })))))),
          item(para(null, mark(node('annotation', { id: 'n1', label: 1 }), ['link', { href: 'https://x.org/|pipe' }], ['code']))),
        ),
        node('paragraph', { bookmarked: true }),
      ],
      notes({ n1: 'note' }),
    ),
  ],
  ['a document of one empty paragraph', docOf([para(null)])],
  ['a backslash before code holding "<"', docOf([para(null, 'a\\', marked('<div>a', ['code']))])],
  ['backticks before code holding "<"', docOf([para(null, '```', marked('a<ba', ['code']))])],
  [
    'a backslash before code in a heading in a list item, with marks around both',
    docOf([node('bullet_list', { tight: true }, item(para(null), node('heading', { level: 1 }, marked('\\', ['em'], ['strong'], ['strike'], ['textColor', { color: '#fff0a6' }]), marked('<div>a', ['em'], ['strong'], ['code'], ['strike'], ['textColor', { color: '#fff0a6' }])))), para(null)]),
  ],
  [
    'backticks before code holding "<" in a table cell',
    docOf([node('table', null, node('table_row', null, cell('table_header', {}, para(null))), node('table_row', null, cell('table_cell', {}, para(null, marked('```', ['strong']), marked('a<ba', ['strong'], ['code'])), node('heading', { level: 1 }))))]),
  ],
  ['emphasis around a hard break', docOf([para(null, marked('a', ['em']), br(), marked('b', ['em']), br(), '1. c')])],
  // A link opening a paragraph whose text holds "]:" reads as a reference definition unless the "]" is escaped,
  // which a code span cannot do; a reference followed by "(" inside a link's text reads as a link in a link.
  ...(['^]:^', ']:', 'a ]: b', '`]:`'].map((code): [string, ProseNode] => [
    `link text of code "${code}" opening a paragraph, a list item and a table cell`,
    docOf([
      para(null, marked(code, ['link', { href: 'https://example.com/<a>' }], ['code'])),
      node('bullet_list', { tight: true }, item(para(null, marked(code, ['link', { href: 'https://example.com' }], ['em'], ['code'])))),
      node('table', null, node('table_row', null, cell('table_header', {}, para(null, marked(code, ['link', { href: 'https://example.com' }], ['code']))))),
    ]),
  ])),
  [
    'link over an annotation reference and a mention glued to it',
    docOf(
      [para(null, mark(node('annotation', { id: 'n1', label: 1 }), ['link', { href: 'https://example.com' }]), mark(node('character', { alias: 'Kim' }), ['link', { href: 'https://example.com' }]), marked('^x', ['link', { href: 'https://example.com' }]))],
      notes({ n1: 'note' }),
    ),
  ],
  ['link text starting with a caret, address holding "<"', docOf([para(null, marked('^n1', ['link', { href: 'https://example.com/<a>?q=<b' }]), ' ', marked('^', ['link', { href: '#<x' }], ['code']))])],
];

describe('documents that read back exactly', () => {
  it.each(exact)('%s', (_name, doc) => {
    expect(roundTrip(doc).read).toEqual(stored(doc));
  });
});

// Neighbouring text runs whose highlights differ only in letter case are one run once written.
const caseHighlights = (highlight: string) =>
  docOf([
    node(
      'ordered_list',
      { order: 1, tight: true },
      item(
        node('paragraph', { bookmarked: true }),
        node(
          'ordered_list',
          { order: 1, tight: true },
          item(para(null), node('blockquote', null, para(null, marked('a', ['strong'], ['textColor', { color: '#fff0a6' }], ['highlight', { color: '#FFF0A6' }]), marked('=a', ['strong'], ['textColor', { color: '#fff0a6' }], ['highlight', { color: highlight }])))),
          item(para(null)),
        ),
      ),
    ),
  ]);
const caseHighlightsBang = (highlight: string) =>
  docOf([para(null, marked('!', ['em'], ['strong'], ['strike'], ['highlight', { color: '#FFF0A6' }]), marked('a', ['em'], ['strong'], ['strike'], ['highlight', { color: highlight }]))]);

// Documents the dialect cannot hold as they are: they read back as the writer settles them.
const settled: [string, ProseNode, ProseNode][] = [
  ['highlights differing only in letter case, in a quote in nested lists', caseHighlights('#fff0a6'), caseHighlights('#FFF0A6')],
  ['highlights differing only in letter case around "!"', caseHighlightsBang('#fff0a6'), caseHighlightsBang('#FFF0A6')],
  [
    'struck white space beside text whose highlight differs only in letter case',
    docOf([para(null, marked('\u3000', ['strike'], ['highlight', { color: '#FFF0A6' }]), marked(':a', ['highlight', { color: '#fff0a6' }]))]),
    docOf([para(null, marked('\u3000:a', ['highlight', { color: '#FFF0A6' }]))]),
  ],
  ['emphasis over white space only', docOf([para(null, 'a', marked(' ', ['em']), 'b')]), docOf([para(null, 'a b')])],
  ['white space at the edge of bold', docOf([para(null, marked(' bold ', ['strong']), 'x')]), docOf([para(null, ' ', marked('bold', ['strong']), ' x')])],
  [
    'ordered lists starting out of range',
    docOf([node('ordered_list', { order: 1_000_000_000, tight: true }, item(para(null, 'a')), item(para(null, 'b'))), node('ordered_list', { order: -3, tight: true }, item(para(null, 'c')))]),
    docOf([node('ordered_list', { order: 999_999_999, tight: true }, item(para(null, 'a')), item(para(null, 'b'))), node('ordered_list', { order: 0, tight: true }, item(para(null, 'c')))]),
  ],
  ['trailing line breaks', docOf([para(null, 'a', br(), br())]), docOf([para(null, 'a')])],
  [
    'code mark on a mention whose name holds a backtick',
    docOf([para(null, mark(node('character', { alias: 'a`b' }), ['code'], ['em']))]),
    docOf([para(null, mark(node('character', { alias: 'a`b' }), ['em']))]),
  ],
];

describe('documents the dialect settles', () => {
  it.each(settled)('%s', (_name, doc, expected) => {
    const { read } = roundTrip(doc);
    expect(read).toEqual(stored(expected));
    expect(withoutIds(writtenDocument(doc).toJSON() as StoredProseNode)).toEqual(stored(expected));
  });
});

describe('italic, bold and both meeting without spaces', () => {
  // Every sequence of two to four runs of Korean syllables, each plain, italic, bold or both, neighbours differing.
  const styles: [string, ...[string][]][] = [['plain'], ['em', ['em']], ['strong', ['strong']], ['both', ['em'], ['strong']]];
  const sequences: number[][] = [];
  const extend = (sequence: number[]) => {
    if (sequence.length >= 2) sequences.push(sequence);
    if (sequence.length === 4) return;
    for (let style = 0; style < styles.length; style++) if (style !== sequence[sequence.length - 1]) extend([...sequence, style]);
  };
  extend([]);

  it('covers all 156 sequences', () => {
    expect(sequences).toHaveLength(156);
    for (const sequence of sequences) {
      const runs = sequence.map((style, index) => {
        const [, ...marks] = styles[style];
        return proseSchema.text('가나다라'[index], marks.map(([name]) => proseSchema.mark(name)));
      });
      const doc = docOf([para(null, ...runs)]);
      expect(roundTrip(doc).read, sequence.join()).toEqual(stored(doc));
    }
  });
});

describe('what the writer writes for them', () => {
  it.each([
    ['underscores, also between letters', docOf([para(null, 'snake_case __init__')]), 'snake\\_case \\_\\_init\\_\\_'],
    ['an empty paragraph as a lone comment', docOf([para(null, 'a'), para(null), para(null, 'b')]), 'a\n\n<!-- tavrin:block -->\n\nb'],
    ['a decorated empty paragraph', docOf([node('paragraph', { bookmarked: true })]), '<!-- tavrin:block bookmarked -->'],
    ['a document of one empty paragraph as an empty body', docOf([para(null)]), ''],
    ['a lone empty paragraph beside another block keeps its comment', docOf([para(null), para(null)]), '<!-- tavrin:block -->\n\n<!-- tavrin:block -->'],
    ['an empty paragraph alone in a quote keeps its comment', docOf([node('blockquote', null, para(null))]), '> <!-- tavrin:block -->'],
    ['bold then italic glued: italic takes "_"', docOf([para(null, marked('가', ['em']), marked('나', ['strong']))]), '_가_**나**'],
    ['italic inside a word', docOf([para(null, marked('책', ['em']), '을')]), '*책*을'],
    // A delimiter between a letter and punctuation would not open or close: the letter is written as a reference.
    ['italic after punctuation glued to a word', docOf([para(null, 'a', marked('(b)', ['em']), 'c')]), '&#97;*(b)*&#99;'],
    ['a code-marked image', docOf([para(null, image({ src: 'https://x.org/i.png', alt: 'a' }, ['code']))]), '` ![a](https://x.org/i.png) `'],
    ['"<" in a link target and title', docOf([para(null, marked('t', ['link', { href: 'https://x.org/?q=<s', title: '<em>' }]))]), '[t](https://x.org/?q=\\<s "\\<em>")'],
    ['a tight list item holding a rule', docOf([node('bullet_list', { tight: true }, item(para(null, 'a'), node('horizontal_rule', null)))]), '* a\n  ***'],
  ])('%s', (_name, doc, body) => {
    expect(exportManuscript(doc)).toBe(body);
  });
});

describe('reading outside Markdown', () => {
  it.each([
    ['every text piece of an image description', '![foo *bar*][x]\n\n[x]: https://x.org/i.png', 'foo bar'],
    ['a description that starts with emphasis', '![*foo* bar][]\n\n[*foo* bar]: https://x.org/i.png', 'foo bar'],
  ])('%s', (_name, body, alt) => {
    const [paragraph] = importManuscript(body).doc.content ?? [];
    expect(paragraph.content?.[0]).toMatchObject({ type: 'image', attrs: { alt } });
  });

  it('reads bodies of the earlier writer as before', () => {
    const read = (body: string) => withoutIds(importManuscript(body).doc);
    const paragraph = (...content: (ProseNode | string)[]) => docOf([para(null, ...content)]);
    expect(read('snake_case and \\_lead')).toEqual(stored(paragraph(proseSchema.text('snake_case and _lead'))));
    expect(read('*a* **b** ***c***')).toEqual(stored(paragraph(marked('a', ['em']), ' ', marked('b', ['strong']), ' ', marked('c', ['em'], ['strong']))));
    expect(read('<!-- tavrin:block color=red -->\nnext')).toEqual(stored(docOf([node('paragraph', { color: 'red' }, 'next')])));
    expect(read('a\n\n<!-- tavrin:block color=red -->\n\nb')).toEqual(stored(docOf([para(null, 'a'), node('paragraph', { color: 'red' }), para(null, 'b')])));
  });

  it('reads nested emphasis of one kind as that emphasis once', () => {
    const [paragraph] = importManuscript('*a *b* c*').doc.content ?? [];
    expect(paragraph.content).toEqual([{ type: 'text', marks: [{ type: 'em' }], text: 'a b c' }]);
  });
});
