import type { Attrs, Node as ProseNode } from 'prosemirror-model';
import { writtenDecoration } from './blockComments';
import { writtenInline } from './inlineScopes';
import { readsTight, writtenOrder } from './serializer';

const decorated = new Set(['paragraph', 'heading', 'blockquote', 'code_block', 'horizontal_rule', 'bullet_list', 'ordered_list', 'list_item']);
const alignments = new Set(['left', 'center', 'right', 'justify']);

function decorationAttrs(node: ProseNode): Attrs {
  if (!decorated.has(node.type.name)) return node.attrs;
  const decoration = writtenDecoration(node.attrs);
  return { ...node.attrs, color: decoration.color, bookmarked: decoration.bookmarked, alignment: decoration.alignment ?? 'left' };
}

function annotationLabels(doc: ProseNode): Map<string, number> {
  const ids = Object.keys(doc.attrs.annotations as Record<string, string>);
  return new Map(ids.map((id, index) => [id, index + 1]));
}

function blockForm(node: ProseNode, labels: Map<string, number>, rowIndex = -1): ProseNode {
  const schema = node.type.schema;
  const attrs: Record<string, unknown> = { ...decorationAttrs(node) };
  switch (node.type.name) {
    case 'paragraph':
    case 'heading': {
      if (node.type.name === 'heading') attrs.level = Math.min(6, Math.max(1, Math.trunc(Number(node.attrs.level)) || 1));
      const content: ProseNode[] = [];
      writtenInline(node).forEach((child) => {
        content.push(child.type.name === 'annotation' ? child.type.create({ ...child.attrs, label: labels.get(child.attrs.id) ?? '*' }, null, child.marks) : child);
      });
      return node.type.create(attrs, content);
    }
    case 'code_block':
      attrs.params = String(node.attrs.params ?? '').replace(/[\r\n]+/g, ' ').trim();
      return node.type.create(attrs, node.content);
    case 'bullet_list':
    case 'ordered_list':
      attrs.tight = readsTight(node);
      if (node.type.name === 'ordered_list') attrs.order = writtenOrder(node);
      break;
    case 'table_cell':
    case 'table_header':
      attrs.colwidth = null;
      attrs.alignment = alignments.has(String(node.attrs.alignment)) ? node.attrs.alignment : 'left';
      return schema.nodes[rowIndex === 0 ? 'table_header' : 'table_cell'].create(attrs, children(node, labels));
    case 'table': {
      const rows: ProseNode[] = [];
      node.forEach((row, _offset, index) => {
        const cells: ProseNode[] = [];
        row.forEach((cell) => cells.push(blockForm(cell, labels, index)));
        rows.push(row.type.create(row.attrs, cells));
      });
      return node.type.create(node.attrs, rows);
    }
    default:
      break;
  }
  return node.type.create(attrs, children(node, labels));
}

function children(node: ProseNode, labels: Map<string, number>): ProseNode[] {
  const out: ProseNode[] = [];
  node.forEach((child) => out.push(blockForm(child, labels)));
  return out;
}

/**
 * The document as a body written from it reads back (ids aside): what the dialect cannot hold is settled the way
 * the writer settles it. White space at the edges of emphasis loses the emphasis, trailing line breaks go, a list
 * that cannot stay tight reads loose, list numbers and heading levels are brought into range, unknown colours and
 * alignments become the defaults, the first table row is the header row, annotation texts are trimmed and
 * references are numbered by their definitions.
 */
export function writtenDocument(doc: ProseNode): ProseNode {
  const labels = annotationLabels(doc);
  const annotations = Object.fromEntries(Object.entries(doc.attrs.annotations as Record<string, string>).map(([id, text]) => [id, text.trim()]));
  return doc.type.create({ ...doc.attrs, annotations }, children(doc, labels));
}
