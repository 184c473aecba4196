import { DOMSerializer, type Node as ProseNode, type Schema } from 'prosemirror-model';
import type { Decoration, EditorView, NodeView, NodeViewConstructor } from 'prosemirror-view';
import { blockKey } from './windowing';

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
}

function styled(element: HTMLElement, height: number): void {
  element.style.height = `${height}px`;
  element.style.boxSizing = 'border-box';
  element.style.overflow = 'hidden';
}

// A top-level text block: its own element with its content, or, as a placeholder, the same element empty at
// the height last measured for it.
class TopBlockView implements NodeView {
  readonly dom: HTMLElement;
  readonly contentDOM: HTMLElement | null;
  private readonly placeholder: boolean;

  constructor(private node: ProseNode, private readonly getPos: () => number | undefined, decorations: readonly Decoration[],
    private readonly host: BlockViewHost) {
    const spec = node.type.spec.toDOM?.(node);
    const rendered = DOMSerializer.renderSpec(document, spec as never);
    this.dom = rendered.dom as HTMLElement;
    this.placeholder = host.virtualizing() && !isMounted(decorations);
    if (this.placeholder) {
      this.dom.replaceChildren();
      this.contentDOM = null;
      this.dom.dataset.virtualBlock = 'placeholder';
      this.dom.setAttribute('aria-hidden', 'true');
      styled(this.dom, this.height());
    } else {
      this.contentDOM = (rendered.contentDOM as HTMLElement | undefined) ?? null;
      this.dom.dataset.virtualBlock = 'mounted';
    }
  }

  update(node: ProseNode, decorations: readonly Decoration[]): boolean {
    if (!node.sameMarkup(this.node)) return false;
    const placeholder = this.host.virtualizing() && !isMounted(decorations);
    if (placeholder !== this.placeholder) return false;
    this.node = node;
    if (placeholder) styled(this.dom, this.height());
    return true;
  }

  private height(): number {
    const position = this.getPos();
    return this.host.heightOf(position === undefined ? '' : blockKey(this.node, position));
  }

  ignoreMutation(): boolean {
    return this.placeholder;
  }

  destroy(): void {
    if (this.placeholder || !this.dom.isConnected) return;
    const position = this.getPos();
    const height = this.dom.getBoundingClientRect().height;
    if (position !== undefined && height > 0) this.host.record(blockKey(this.node, position), height);
  }
}

/** Views of the top-level paragraphs, headings and code blocks; blocks deeper down keep their plain rendering. */
export function topBlockViews(schema: Schema, host: BlockViewHost): Record<string, NodeViewConstructor> {
  const make: NodeViewConstructor = (node, view: EditorView, getPos, decorations) => {
    const position = getPos();
    if (position === undefined) return null as unknown as NodeView;
    let topLevel = false;
    try {
      topLevel = view.state.doc.resolve(position).depth === 0;
    } catch {
      topLevel = false;
    }
    // Without a view of its own the block renders as its schema says.
    if (!topLevel) return null as unknown as NodeView;
    return new TopBlockView(node, getPos, decorations, host);
  };
  const views: Record<string, NodeViewConstructor> = {};
  for (const name of ['paragraph', 'heading', 'code_block']) if (schema.nodes[name]) views[name] = make;
  return views;
}
