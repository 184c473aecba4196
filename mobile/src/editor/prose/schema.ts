import { Schema, type AttributeSpec, type NodeSpec } from 'prosemirror-model';
import { tableNodes } from 'prosemirror-tables';
import { cellAlignmentForm, markForms, nodeForms } from './elementForm';
import { assertImageWidth, assertProseAnnotations, assertProseColor, assertProseHref } from './rules';
import { proseTemplates } from './templates';

/** The four attributes every decorated block carries. */
export const blockDecoration: Record<string, AttributeSpec> = {
  id: { default: null, validate: 'string|null' },
  alignment: { default: 'left', validate: 'string' },
  color: { default: 'default', validate: 'string' },
  bookmarked: { default: false, validate: 'boolean' },
};

const tables = tableNodes({
  tableGroup: 'block',
  cellContent: 'block+',
  cellAttributes: { alignment: cellAlignmentForm },
});

// Node order matters: the first block type is the one the toolkit creates to fill a block.
const nodes: Record<string, NodeSpec> = {
  doc: {
    content: 'block+',
    attrs: {
      template: { default: null, validate: (value) => proseTemplates().assertProseTemplate(value) },
      annotations: { default: {}, validate: assertProseAnnotations },
    },
  },
  paragraph: { group: 'block', content: 'inline*', attrs: blockDecoration, ...nodeForms.paragraph },
  blockquote: { group: 'block', content: 'block+', defining: true, attrs: blockDecoration, ...nodeForms.blockquote },
  horizontal_rule: { group: 'block', attrs: blockDecoration, ...nodeForms.horizontal_rule },
  heading: {
    group: 'block',
    content: 'inline*',
    defining: true,
    attrs: { level: { default: 1, validate: 'number' }, ...blockDecoration },
    ...nodeForms.heading,
  },
  code_block: {
    group: 'block',
    content: 'text*',
    marks: '',
    code: true,
    defining: true,
    attrs: { params: { default: '', validate: 'string' }, ...blockDecoration },
    ...nodeForms.code_block,
  },
  text: { group: 'inline' },
  image: {
    group: 'inline',
    inline: true,
    draggable: true,
    attrs: {
      src: { validate: 'string' },
      alt: { default: null, validate: 'string|null' },
      title: { default: null, validate: 'string|null' },
      width: { default: null, validate: assertImageWidth },
    },
    ...nodeForms.image,
  },
  // Line breaks become line feeds when a block turns into code, and back, so no line is lost.
  hard_break: { group: 'inline', inline: true, selectable: false, linebreakReplacement: true, ...nodeForms.hard_break },
  ordered_list: {
    group: 'block',
    content: 'list_item+',
    attrs: {
      order: { default: 1, validate: 'number' },
      tight: { default: false, validate: 'boolean' },
      ...blockDecoration,
    },
    ...nodeForms.ordered_list,
  },
  bullet_list: {
    group: 'block',
    content: 'list_item+',
    attrs: { tight: { default: false, validate: 'boolean' }, ...blockDecoration },
    ...nodeForms.bullet_list,
  },
  list_item: {
    content: 'paragraph block*',
    defining: true,
    attrs: { checked: { default: null, validate: 'boolean|null' }, ...blockDecoration },
    ...nodeForms.list_item,
  },
  table: tables.table,
  table_row: tables.table_row,
  table_cell: tables.table_cell,
  table_header: tables.table_header,
  annotation: {
    group: 'inline',
    inline: true,
    atom: true,
    attrs: { id: {}, label: { default: '*' } },
    ...nodeForms.annotation,
  },
  character: { group: 'inline', inline: true, atom: true, attrs: { alias: {} }, ...nodeForms.character },
  preserved_source: {
    group: 'block',
    atom: true,
    attrs: { source: { validate: 'string' } },
    ...nodeForms.preserved_source,
  },
  attachment: {
    group: 'block',
    atom: true,
    selectable: true,
    attrs: { id: {}, taskId: {}, status: { default: 'pending' }, reference: { default: null } },
    ...nodeForms.attachment,
  },
};

/** The document model of the writing editor: node and mark types in their fixed order, top node `doc`. */
export const proseSchema = new Schema({
  topNode: 'doc',
  nodes,
  marks: {
    link: {
      attrs: { href: { validate: assertProseHref }, title: { default: null } },
      inclusive: false,
      ...markForms.link,
    },
    em: markForms.em,
    strong: markForms.strong,
    code: { code: true, ...markForms.code },
    strike: markForms.strike,
    textColor: { attrs: { color: { validate: assertProseColor } }, ...markForms.textColor },
    highlight: { attrs: { color: { validate: assertProseColor } }, ...markForms.highlight },
  },
});

/** Block types that carry the block decoration and so an `id`. */
export function hasBlockId(node: { type: { spec: NodeSpec; isBlock: boolean; name: string } }): boolean {
  return node.type.isBlock && node.type.name !== 'attachment' && Boolean(node.type.spec.attrs?.id);
}
