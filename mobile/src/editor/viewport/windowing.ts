import type { Node as ProseNode } from 'prosemirror-model';

/** Documents with at least this many top-level blocks mount only the blocks near the visible area. */
export const VIRTUAL_BLOCK_THRESHOLD = 100;
/** Height of a placeholder whose block was never measured. */
export const UNMEASURED_HEIGHT = 32;
/** How many of the first top-level blocks holding pictures always stay mounted. */
export const PICTURE_BLOCKS_KEPT = 10;
/** The mounted range reaches this many viewport heights beyond each edge. */
export const MARGIN_VIEWPORTS = 3;

/** First and last index of the mounted top-level blocks. */
export interface BlockRange {
  readonly first: number;
  readonly last: number;
}

/** A block's key when it has an id: then its position does not matter. */
export function idKey(node: ProseNode): string | undefined {
  const id: unknown = node.attrs.id;
  return typeof id === 'string' && id !== '' ? id : undefined;
}

/** A block's key: its id, else its position. */
export function blockKey(node: ProseNode, position: number): string {
  return idKey(node) ?? `position:${position}`;
}

/** Only top-level paragraphs, headings and code blocks ever stand in as placeholders. */
export function mayBePlaceholder(node: ProseNode): boolean {
  return node.isTextblock;
}

function holdsPicture(node: ProseNode): boolean {
  let found = false;
  node.forEach((child) => {
    if (child.type.name === 'image') found = true;
  });
  return found;
}

/** Keys of the first top-level blocks that hold a picture. */
export function pictureBlockKeys(doc: ProseNode, limit = PICTURE_BLOCKS_KEPT): Set<string> {
  const keys = new Set<string>();
  doc.forEach((node, offset) => {
    if (keys.size < limit && node.isTextblock && holdsPicture(node)) keys.add(blockKey(node, offset));
  });
  return keys;
}

/** What decides which blocks are placeholders, besides the document. */
export interface WindowingInput {
  readonly active: boolean;
  readonly range: BlockRange;
  /** The selection's ends. */
  readonly from: number;
  readonly to: number;
  readonly pictures: ReadonlySet<string>;
  /** Keys mounted when input froze the mounted set; null when not frozen. */
  readonly frozen: ReadonlySet<string> | null;
}

/** One top-level block that is shown as a placeholder: where it is and its key. */
export interface PlaceholderBlock {
  readonly index: number;
  readonly from: number;
  readonly to: number;
  readonly key: string;
}

/**
 * The top-level blocks that stand in as placeholders: text blocks outside the mounted range that do not touch
 * the selection, are not among the first blocks with pictures and, while frozen, were not mounted then.
 */
export function placeholderBlocks(doc: ProseNode, input: WindowingInput): PlaceholderBlock[] {
  const found: PlaceholderBlock[] = [];
  if (!input.active) return found;
  doc.forEach((node, offset, index) => {
    if (index >= input.range.first && index <= input.range.last) return;
    if (!mayBePlaceholder(node)) return;
    const to = offset + node.nodeSize;
    if (offset <= input.to && to >= input.from) return;
    const key = blockKey(node, offset);
    if (input.pictures.has(key) || input.frozen?.has(key)) return;
    found.push({ index, from: offset, to, key });
  });
  return found;
}

/** Index of the first of `count` blocks whose bottom (ascending) reaches `edge`; `count` when none does. */
export function firstReaching(count: number, bottomOf: (index: number) => number, edge: number): number {
  let low = 0;
  let high = count;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (bottomOf(middle) >= edge) high = middle;
    else low = middle + 1;
  }
  return low;
}

/** Where the host shows the blocks: its top and bottom edge and its viewport height, in the blocks' coordinates. */
export interface HostEdges {
  readonly top: number;
  readonly bottom: number;
  readonly height: number;
}

/**
 * True while the mounted range still reaches half the margin beyond both edges of the host (or the ends of
 * the document), so no new range is needed.
 */
export function rangeCovers(range: BlockRange, count: number, topOf: (index: number) => number,
  bottomOf: (index: number) => number, host: HostEdges): boolean {
  const half = (MARGIN_VIEWPORTS * host.height) / 2;
  const above = range.first === 0 || topOf(range.first) < host.top - half;
  const below = range.last >= count - 1 || bottomOf(range.last) > host.bottom + half;
  return above && below;
}

/**
 * The range to mount: from one block before the first whose bottom reaches the host's top less the margin to
 * one block after the first whose bottom reaches its bottom plus the margin, within the document.
 */
export function mountedRange(count: number, bottomOf: (index: number) => number, host: HostEdges): BlockRange {
  if (count === 0) return { first: 0, last: -1 };
  const margin = MARGIN_VIEWPORTS * host.height;
  const first = Math.max(0, firstReaching(count, bottomOf, host.top - margin) - 1);
  const last = Math.min(count - 1, firstReaching(count, bottomOf, host.bottom + margin) + 1);
  return { first: Math.min(first, last), last };
}
