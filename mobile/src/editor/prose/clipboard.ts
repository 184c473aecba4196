import { Fragment, Slice, type Mark, type Node as ProseNode } from 'prosemirror-model';
import type { ProseAnnotations } from './rules';
import { proseSchema } from './schema';

const { table, image, hard_break: hardBreak, annotation } = proseSchema.nodes;

function lines(text: string, marks: readonly Mark[] = []): ProseNode[] {
  const result: ProseNode[] = [];
  text.split(/\r\n|\r|\n/).forEach((line, index) => {
    if (index > 0) result.push(hardBreak.create());
    if (line !== '') result.push(proseSchema.text(line, marks));
  });
  return result;
}

/**
 * Flattens a slice of plain text blocks into inline content (line breaks between blocks and lines);
 * a slice holding a table, an image or a block leaf, or no text block, is returned as it is.
 */
export function inlineClipboardSlice(slice: Slice): Slice {
  let keep = false;
  let textblocks = 0;
  slice.content.descendants((node) => {
    if (node.type === table || node.type === image || (node.isBlock && node.isLeaf)) keep = true;
    if (node.isTextblock) textblocks += 1;
  });
  if (keep || textblocks === 0) return slice;
  const inline: ProseNode[] = [];
  let first = true;
  slice.content.descendants((node) => {
    if (!node.isTextblock) return true;
    if (!first) inline.push(hardBreak.create());
    first = false;
    node.forEach((child) => {
      if (child.isText && /[\r\n]/.test(child.text ?? '')) inline.push(...lines(child.text ?? '', child.marks));
      else inline.push(child);
    });
    return false;
  });
  return new Slice(Fragment.from(inline), 0, 0);
}

/** Plain text as inline content: one text inside a code block, else lines joined by line breaks. */
export function plainTextSlice(text: string, inCode: boolean): Slice {
  const normalized = text.replace(/\r\n?/g, '\n');
  if (inCode) return new Slice(normalized === '' ? Fragment.empty : Fragment.from(proseSchema.text(normalized)), 0, 0);
  return new Slice(Fragment.from(lines(normalized)), 0, 0);
}

function renameAnnotations(fragment: Fragment, renamed: Map<string, string>): Fragment {
  const children: ProseNode[] = [];
  fragment.forEach((node) => {
    if (node.type === annotation && renamed.has(node.attrs.id)) {
      children.push(annotation.create({ ...node.attrs, id: renamed.get(node.attrs.id) }, null, node.marks));
    } else children.push(node.isLeaf ? node : node.copy(renameAnnotations(node.content, renamed)));
  });
  return Fragment.from(children);
}

/** The current annotation map merged with a pasted document's, and the pasted content with renamed references. */
export function mergeAnnotations(
  current: ProseAnnotations,
  pasted: ProseNode,
  newId: () => string,
): { annotations: ProseAnnotations; content: Fragment } {
  const annotations: ProseAnnotations = { ...current };
  const renamed = new Map<string, string>();
  for (const [id, text] of Object.entries(pasted.attrs.annotations as ProseAnnotations)) {
    let target = id;
    if (id in annotations && annotations[id] !== text) {
      do target = newId();
      while (target in annotations);
      renamed.set(id, target);
    }
    annotations[target] = text;
  }
  return { annotations, content: renamed.size ? renameAnnotations(pasted.content, renamed) : pasted.content };
}
