import { DOMSerializer, type Node as ProseNode, type Schema } from 'prosemirror-model';
import type { Decoration, EditorView, NodeView, NodeViewConstructor, ViewMutationRecord } from 'prosemirror-view';
import { blockKey, idKey } from './windowing';

/**
 * What a mounted decoration says of its block. While virtualizing, the few blocks to show carry one and
 * every other top-level text block stands in as a placeholder: a decoration per placeholder would make
 * every update of the view look through all of them for each block.
 */
export const MOUNTED_SPEC = { virtual: 'mounted' } as const;

/** True when a block's decorations mount it. */
export function isMounted(decorations: readonly Decoration[]): boolean {
  return decorations.some((decoration) => (decoration.spec as { virtual?: unknown }).virtual === MOUNTED_SPEC.virtual);
}

/** Where block views keep what they measured and learn whether the viewport virtualizes. */
export interface BlockViewHost {
  /** A mounted block's height as it goes. */
  record(key: string, height: number): void;
  /** The height last measured for a block. */
  heightOf(key: string): number;
  /** Whether blocks without a mounted decoration are placeholders now. */
  virtualizing(): boolean;
  /** True while every mounted block's height was just measured, so a view going away need not record its own. */
  measured(): boolean;
  /** Offers a mounted block's element, made with the editor, to be laid out in a later frame. */
  layLater(element: HTMLElement, size: number): void;
}

/** True for the mutation that lays out a block whose layout waited. */
function laidOutLater(mutation: ViewMutationRecord, element: HTMLElement): boolean {
  return mutation.type === 'attributes' && mutation.target === element && mutation.attributeName === 'style'
    && (mutation.oldValue ?? '').includes('content-visibility: hidden');
}

// Top-level blocks by position, once per document: many views are made at once when a document opens or the
// mounted range moves, and resolving each position walks the blocks before it.
const topLevelCache = new WeakMap<ProseNode, Map<number, ProseNode>>();

/** The document's top-level blocks by the position before each. */
export function topLevelBlocks(doc: ProseNode): ReadonlyMap<number, ProseNode> {
  let blocks = topLevelCache.get(doc);
  if (blocks === undefined) {
    const found = new Map<number, ProseNode>();
    doc.forEach((node, offset) => found.set(offset, node));
    topLevelCache.set(doc, found);
    blocks = found;
  }
  return blocks;
}

function styled(element: HTMLElement, height: number): void {
  element.style.height = `${height}px`;
  element.style.boxSizing = 'border-box';
  // Clipped, not hidden: a hidden overflow makes every placeholder a scroll container with a layer of its own,
  // and the browser's text insertion then costs time for each of them in a long document.
  element.style.overflow = 'clip';
}

// A top-level text block: its own element with its content, or, as a placeholder, the same element empty at
// the height last measured for it.
class TopBlockView implements NodeView {
  readonly dom: HTMLElement;
  readonly contentDOM: HTMLElement | null;
  private readonly placeholder: boolean;

  constructor(private node: ProseNode, private readonly getPos: () => number | undefined, position: number,
    decorations: readonly Decoration[], private readonly host: BlockViewHost, selected: boolean) {
    const spec = node.type.spec.toDOM?.(node);
    const rendered = DOMSerializer.renderSpec(document, spec as never);
    this.dom = rendered.dom as HTMLElement;
    this.placeholder = host.virtualizing() && !isMounted(decorations);
    if (this.placeholder) {
      this.dom.replaceChildren();
      this.contentDOM = null;
      this.dom.dataset.virtualBlock = 'placeholder';
      this.dom.setAttribute('aria-hidden', 'true');
      styled(this.dom, host.heightOf(blockKey(node, position)));
    } else {
      this.contentDOM = (rendered.contentDOM as HTMLElement | undefined) ?? null;
      this.dom.dataset.virtualBlock = 'mounted';
      // The selection's blocks are laid out at once: the caret goes there.
      if (!selected) host.layLater(this.dom, node.nodeSize);
    }
  }

  update(node: ProseNode, decorations: readonly Decoration[]): boolean {
    if (!node.sameMarkup(this.node)) return false;
    const placeholder = this.host.virtualizing() && !isMounted(decorations);
    if (placeholder !== this.placeholder) return false;
    this.node = node;
    if (placeholder) {
      const key = this.key();
      if (key !== undefined) styled(this.dom, this.host.heightOf(key));
    }
    return true;
  }

  // A block with an id needs no position; one without is keyed where it is now.
  private key(): string | undefined {
    const id = idKey(this.node);
    if (id !== undefined) return id;
    const position = this.getPos();
    return position === undefined ? undefined : blockKey(this.node, position);
  }

  ignoreMutation(mutation: ViewMutationRecord): boolean {
    return this.placeholder || laidOutLater(mutation, this.dom);
  }

  destroy(): void {
    if (this.placeholder || this.host.measured() || !this.dom.isConnected) return;
    const height = this.dom.getBoundingClientRect().height;
    const key = height > 0 ? this.key() : undefined;
    if (key !== undefined) this.host.record(key, height);
  }
}

/** Views of the top-level paragraphs, headings and code blocks; blocks deeper down keep their plain rendering. */
export function topBlockViews(schema: Schema, host: BlockViewHost): Record<string, NodeViewConstructor> {
  const make: NodeViewConstructor = (node, view: EditorView, getPos, decorations) => {
    const position = getPos();
    // Without a view of its own the block renders as its schema says.
    if (position === undefined || topLevelBlocks(view.state.doc).get(position) !== node) return null as unknown as NodeView;
    const { from, to } = view.state.selection;
    return new TopBlockView(node, getPos, position, decorations, host, position <= to && position + node.nodeSize >= from);
  };
  const views: Record<string, NodeViewConstructor> = {};
  for (const name of ['paragraph', 'heading', 'code_block']) if (schema.nodes[name]) views[name] = make;
  return views;
}
