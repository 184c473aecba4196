import fc from 'fast-check';
import type { Mark, Node as ProseNode } from 'prosemirror-model';
import { proseSchema } from '@/editor/prose/schema';

// Random documents for the generated round-trip test: every mark combination, marks overlapping and meeting
// without spaces, Korean and emoji, the dialect's own characters in words ("]:" in code inside links too), "<" in
// every text field, references glued to mentions, empty and decorated paragraphs, nested lists with code blocks
// and rules, and tables with alignments and merges. @internal

const words = [
  'a', 'b', 'word', 'x_y', '__init__', 'snake_case', '___x___', '*star*', '**', 'a*b', '~~', 'a~b', '`tick`', '```',
  '가', '나', '다', '한국어', '을', '는', '😀', '👍🏽', '💻', 'é', '<The Little Prince>', '<div>', '<!--', 'a<b', '</p>',
  '1.', '1)', '-', '+', '#', '##', '>', '|', '| a |', '---', '===', '[x]', '[ ]', '[^n1]', '(:Kim)', '![x](y)',
  '[a](b)', '==', 'a==b', '=', '&copy;', '&#10;', '&', '\\', '\\|', '^', '(', ')', '!', ':', '"', "'", '.', ',', ']:', '^]:',
  '&#x41;', '{yellow}', '{text:#123456}', '\u00a0', '\u3000', '\t', '  ', ' ',
];

const text = fc
  .array(fc.constantFrom(...words, ' ', ' ', ' '), { minLength: 1, maxLength: 4 })
  .map((parts) => parts.join(''));

const hrefs = ['https://example.com', 'https://example.com/a_(b)?q="x"&copy;', 'https://x.org/?q=<script', 'https://x.org/a==b', '#block-1', '/local/path', 'mailto:kim@example.com', 'https://x.org/[^n1]', 'https://x.org/|pipe'];
const titles = [null, 'The "title"', 'see <em>', 'a==b', 'x`y', 'line\nbreak', '[^n1]', '(:Kim)'];
const sources = ['attachment:' + 'a'.repeat(64), 'https://example.com/p(1).png', 'https://x.org/<The Little Prince> cover.png'.replace(/ /g, '_'), 'https://x.org/a==b.png', 'https://x.org/|.png'];
const alts = [null, '__init__ 다이어그램', 'alt [text]', '<Kim>', 'a==b', '*star*', 'end!', '`code`', '^up', 'two\nlines'];
const aliases = ['민수', 'Kim', '<Kim>', 'a==b', '😀', 'x*y_z', 'a]b', 'a[b', 'A-1', 'a|b'];
const colours = ['#FFF0A6', '#fff0a6', '#C8EAC1', '#123abc', '#FF0000'];
const annotationIds = ['n1', 'note-1', 'x_y', '2'];

const markSet = fc.record({
  em: fc.boolean(),
  strong: fc.boolean(),
  strike: fc.boolean(),
  code: fc.nat(6).map((n) => n === 0),
  link: fc.option(fc.record({ href: fc.constantFrom(...hrefs), title: fc.constantFrom(...titles) }), { freq: 5 }),
  textColor: fc.option(fc.constantFrom(...colours), { freq: 5 }),
  highlight: fc.option(fc.constantFrom(...colours), { freq: 5 }),
});

interface MarkChoice {
  em: boolean;
  strong: boolean;
  strike: boolean;
  code: boolean;
  link: { href: string; title: string | null } | null;
  textColor: string | null;
  highlight: string | null;
}

function marksOf(set: MarkChoice): Mark[] {
  const marks: Mark[] = [];
  if (set.link) marks.push(proseSchema.mark('link', set.link));
  if (set.em) marks.push(proseSchema.mark('em'));
  if (set.strong) marks.push(proseSchema.mark('strong'));
  if (set.code) marks.push(proseSchema.mark('code'));
  if (set.strike) marks.push(proseSchema.mark('strike'));
  if (set.textColor) marks.push(proseSchema.mark('textColor', { color: set.textColor }));
  if (set.highlight) marks.push(proseSchema.mark('highlight', { color: set.highlight }));
  return marks;
}

const leaf = fc.oneof(
  fc.record({ src: fc.constantFrom(...sources), alt: fc.constantFrom(...alts), title: fc.constantFrom(...titles) }).map((attrs) => proseSchema.node('image', attrs)),
  fc.constantFrom(...annotationIds).map((id) => proseSchema.node('annotation', { id, label: 1 })),
  fc.constantFrom(...aliases).map((alias) => proseSchema.node('character', { alias })),
);

const inlineNode = fc.oneof(
  { weight: 8, arbitrary: fc.tuple(text, markSet).map(([value, set]) => proseSchema.text(value, marksOf(set))) },
  { weight: 2, arbitrary: fc.tuple(leaf, markSet).map(([node, set]) => node.mark(marksOf(set))) },
  { weight: 1, arbitrary: fc.constant(proseSchema.node('hard_break')) },
);

// An annotation reference with a mention glued to it, under the same marks: inside a link, "[^id](" must not
// read as a link of its own.
const gluedLeaves = markSet.map((set) => [
  proseSchema.node('annotation', { id: 'n1', label: 1 }, undefined, marksOf(set)),
  proseSchema.node('character', { alias: 'Kim' }, undefined, marksOf(set)),
]);

const inline = fc
  .array(fc.oneof({ weight: 12, arbitrary: inlineNode.map((node) => [node]) }, { weight: 1, arbitrary: gluedLeaves }), { maxLength: 8 })
  .map((groups) => groups.flat());

const decoration = fc.record({
  color: fc.constantFrom('default', 'default', 'primary', 'green', 'red'),
  bookmarked: fc.nat(3).map((n) => n === 0),
  alignment: fc.constantFrom('left', 'left', 'center', 'right', 'justify'),
});

const paragraph = fc.tuple(decoration, inline).map(([attrs, content]) => proseSchema.node('paragraph', attrs, content));
const heading = fc
  .tuple(decoration, fc.integer({ min: 1, max: 6 }), inline)
  .map(([attrs, level, content]) => proseSchema.node('heading', { ...attrs, level }, content));
const codeBlock = fc
  .tuple(decoration, fc.constantFrom('', 'ts', 'a`b', '~x', 'x y', '<b>'), fc.array(fc.constantFrom('code', '', '  indented', '```', '~~~~', '<div>', '[^n1]: not a note', '<!-- tavrin:block color=red -->', '\tTab', '> quoted', '|'), { maxLength: 4 }))
  .map(([attrs, params, lines]) => proseSchema.node('code_block', { ...attrs, params }, lines.join('\n') === '' ? [] : [proseSchema.text(lines.join('\n'))]));
const rule = decoration.map((attrs) => proseSchema.node('horizontal_rule', attrs));

function tableOf(blocks: fc.Arbitrary<ProseNode>): fc.Arbitrary<ProseNode> {
  return fc
    .record({
      rows: fc.integer({ min: 1, max: 3 }),
      columns: fc.integer({ min: 1, max: 3 }),
      merge: fc.option(fc.record({ row: fc.nat(2), column: fc.nat(2), rowSpan: fc.integer({ min: 1, max: 3 }), columnSpan: fc.integer({ min: 1, max: 3 }) })),
      alignments: fc.array(fc.constantFrom('left', 'center', 'right', 'justify'), { minLength: 9, maxLength: 9 }),
      cells: fc.array(fc.array(blocks, { minLength: 1, maxLength: 2 }), { minLength: 9, maxLength: 9 }),
    })
    .map(({ rows, columns, merge, alignments, cells }) => {
      const span = merge && merge.row < rows && merge.column < columns
        ? { ...merge, rowSpan: Math.min(merge.rowSpan, rows - merge.row), columnSpan: Math.min(merge.columnSpan, columns - merge.column) }
        : undefined;
      const covered = (r: number, c: number) =>
        span !== undefined && r >= span.row && r < span.row + span.rowSpan && c >= span.column && c < span.column + span.columnSpan && !(r === span.row && c === span.column);
      const tableRows: ProseNode[] = [];
      for (let r = 0; r < rows; r++) {
        const rowCells: ProseNode[] = [];
        for (let c = 0; c < columns; c++) {
          if (covered(r, c)) continue;
          const anchor = span && span.row === r && span.column === c;
          const attrs = { alignment: alignments[r * 3 + c], colspan: anchor ? span.columnSpan : 1, rowspan: anchor ? span.rowSpan : 1 };
          rowCells.push(proseSchema.node(r === 0 ? 'table_header' : 'table_cell', attrs, cells[r * 3 + c]));
        }
        tableRows.push(proseSchema.node('table_row', null, rowCells));
      }
      return proseSchema.node('table', null, tableRows);
    });
}

/** Blocks nested up to `depth` containers deep. @internal */
export function blockArbitrary(depth: number): fc.Arbitrary<ProseNode> {
  const leaves = [paragraph, paragraph, paragraph, heading, codeBlock, rule];
  if (depth <= 0) return fc.oneof(...leaves);
  const inner = blockArbitrary(depth - 1);
  const item = fc
    .tuple(decoration, fc.constantFrom(null, null, true, false), paragraph, fc.array(inner, { maxLength: 2 }))
    .map(([attrs, checked, first, rest]) => proseSchema.node('list_item', { ...attrs, checked }, [first, ...rest]));
  const bulletList = fc
    .tuple(decoration, fc.boolean(), fc.array(item, { minLength: 1, maxLength: 3 }))
    .map(([attrs, tight, items]) => proseSchema.node('bullet_list', { ...attrs, tight }, items));
  const orderedList = fc
    .tuple(decoration, fc.boolean(), fc.constantFrom(1, 1, 0, 9, 999_999_998, 1_000_000_000, -3), fc.array(item, { minLength: 1, maxLength: 3 }))
    .map(([attrs, tight, order, items]) => proseSchema.node('ordered_list', { ...attrs, tight, order }, items));
  const quote = fc.tuple(decoration, fc.array(inner, { minLength: 1, maxLength: 3 })).map(([attrs, blocks]) => proseSchema.node('blockquote', attrs, blocks));
  const table = tableOf(fc.oneof(paragraph, paragraph, heading));
  // Containers get rarer as they nest, so documents stay small while some lists reach four deep.
  return fc.oneof(
    { weight: 6 + depth, arbitrary: fc.oneof(...leaves) },
    { weight: 2, arbitrary: bulletList },
    { weight: 2, arbitrary: orderedList },
    { weight: 1, arbitrary: quote },
    { weight: 1, arbitrary: table },
  );
}

const annotationText = fc
  .array(fc.constantFrom('`code` first', 'note', '<b>', '```', 'line\nnext', 'a `b', '[^n1]: x', '    indented', '노트', '=='), { minLength: 1, maxLength: 3 })
  .map((parts) => parts.join(' '));

/** Documents of the editor's schema, nested up to four containers deep, with an annotation map. @internal */
export const documentArbitrary: fc.Arbitrary<ProseNode> = fc
  .tuple(fc.array(blockArbitrary(4), { minLength: 1, maxLength: 4 }), fc.dictionary(fc.constantFrom(...annotationIds), annotationText, { maxKeys: 3 }))
  .map(([blocks, annotations]) => proseSchema.node('doc', { template: null, annotations }, blocks));
