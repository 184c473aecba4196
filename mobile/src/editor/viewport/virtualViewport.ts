import type { Node as ProseNode, Schema } from 'prosemirror-model';
import { type EditorState, Plugin, PluginKey, type Transaction } from 'prosemirror-state';
import { Decoration, DecorationSet, type EditorView, type NodeViewConstructor } from 'prosemirror-view';
import { MOUNTED_SPEC, topBlockViews } from './blockViews';
import { proseLargeBlockLayout } from './largeBlockLayout';
import {
  type BlockRange, UNMEASURED_HEIGHT, VIRTUAL_BLOCK_THRESHOLD, blockKey, mayBePlaceholder, mountedRange, pictureBlockKeys,
  placeholderBlocks, rangeCovers,
} from './windowing';

/** The virtual viewport of one editor surface. */
export interface ProseVirtualViewport {
  /** The placeholder decorations. */
  readonly plugin: Plugin;
  /** The long-paragraph decorations. */
  readonly layoutPlugin: Plugin;
  /** Views of the top-level text blocks; none when the viewport is off. */
  nodeViews(schema: Schema): Record<string, NodeViewConstructor>;
  attach(view: EditorView): void;
  /** True when every top-level block has its element and each mounted one shows exactly its node's text. */
  renderedTextMatches(doc: ProseNode, textOf: (element: Element) => string): boolean;
  /** Called after every engine change. */
  changed(): void;
  destroy(): void;
}

// How much of a document (in positions) is laid out in one frame while the editor opens.
const LAYOUT_SLICE = 100_000;

const placeholderKey = new PluginKey<DecorationSet>('proseVirtualViewport');

// Keys that move the caret or the view far: the writer may leave the frozen blocks behind with them.
const NAVIGATION_KEYS = new Set(['PageUp', 'PageDown', 'ArrowUp', 'ArrowDown', 'Home', 'End']);

// The mounted decorations map through edits; a block the selection reaches is mounted while virtualizing.
function placeholderPlugin(virtualizing: () => boolean): Plugin<DecorationSet> {
  return new Plugin<DecorationSet>({
    key: placeholderKey,
    state: {
      init: () => DecorationSet.empty,
      apply(tr: Transaction, set: DecorationSet, _before: EditorState, after: EditorState) {
        const replaced = tr.getMeta(placeholderKey) as DecorationSet | undefined;
        const next = replaced ?? (tr.docChanged ? set.map(tr.mapping, tr.doc) : set);
        if (!virtualizing()) return next;
        const { from, to } = after.selection;
        // A search of the block's range also finds its neighbours' decorations, which end or start at its edges.
        const reached = selectedBlocks(after.doc, from, to).filter((block) => next
          .find(block.from, block.to, (spec) => spec.virtual === MOUNTED_SPEC.virtual)
          .every((decoration) => decoration.from !== block.from));
        return reached.length === 0 ? next : next.add(after.doc, reached.map((block) => mountedDecoration(block.from, block.to)));
      },
    },
    props: { decorations: (state) => placeholderKey.getState(state) },
  });
}

const mountedDecoration = (from: number, to: number) => Decoration.node(from, to, {}, MOUNTED_SPEC);

// The top-level blocks whose range overlaps or meets the selection's, found from its ends.
function selectedBlocks(doc: ProseNode, from: number, to: number): { from: number; to: number }[] {
  const blocks: { from: number; to: number }[] = [];
  if (doc.childCount === 0) return blocks;
  const $from = doc.resolve(from);
  const first = Math.max(0, $from.index(0) - 1);
  const last = Math.min(doc.childCount - 1, doc.resolve(to).index(0));
  let offset = $from.posAtIndex(first, 0);
  for (let index = first; index <= last; index += 1) {
    const end = offset + doc.child(index).nodeSize;
    if (offset <= to && end >= from) blocks.push({ from: offset, to: end });
    offset = end;
  }
  return blocks;
}

function fontSignature(element: HTMLElement): string {
  const style = getComputedStyle(element);
  return `${style.font}|${style.lineHeight}`;
}

/**
 * Mounts only the top-level blocks near the visible area of `host` once a document has enough blocks; the
 * others stand in as placeholders of their measured height. Off (no block views, no placeholders) when
 * `enabled` is false.
 */
export function proseVirtualViewport(host: HTMLElement, isComposing: () => boolean, enabled = true): ProseVirtualViewport {
  const layout = proseLargeBlockLayout(isComposing);
  let active = false;
  const plugin = placeholderPlugin(() => active);
  const heights = new Map<string, number>();
  let view: EditorView | null = null;
  let range: BlockRange = { first: 0, last: Number.MAX_SAFE_INTEGER };
  let frozen: Set<string> | null = null;
  let releasing = false;
  let rebuildPending = true;
  // After a rebuild everything is mounted: the next check narrows the range whatever it covers.
  let narrowDue = false;
  let frame: number | null = null;
  let lastWidth = -1;
  let lastFont = '';
  let updates = 0;
  // Set while the views of a new range are made: every mounted block was measured just before.
  let measured = false;
  // Blocks made with the editor beyond the first slice wait unrendered and are laid out a slice a frame: a long
  // document laid out whole holds the page for a long while.
  const unlaid: { element: HTMLElement; size: number }[] = [];
  let laidNext = 0;
  let laidAtOnce = 0;
  const disposers: (() => void)[] = [];

  const record = (key: string, height: number) => {
    heights.set(key, height);
  };

  const showMounted = (set: DecorationSet) => {
    if (view === null) return;
    view.dispatch(view.state.tr.setMeta(placeholderKey, set).setMeta('addToHistory', false));
  };

  // Every block mounted: each text block carries a mounted decoration.
  const everyBlockMounted = (doc: ProseNode) => {
    const mounted: Decoration[] = [];
    doc.forEach((node, offset) => {
      if (mayBePlaceholder(node)) mounted.push(mountedDecoration(offset, offset + node.nodeSize));
    });
    return DecorationSet.create(doc, mounted);
  };

  // Mounts the blocks of the current range, selection and freeze; the other text blocks become placeholders.
  const redecorate = () => {
    if (view === null) return;
    const state = view.state;
    const doc = state.doc;
    const blocks = placeholderBlocks(doc, {
      active, range, from: state.selection.from, to: state.selection.to, pictures: pictureBlockKeys(doc), frozen,
    });
    const placeholders = new Set(blocks.map((block) => block.from));
    const mounted: Decoration[] = [];
    doc.forEach((node, offset) => {
      if (mayBePlaceholder(node) && !placeholders.has(offset)) mounted.push(mountedDecoration(offset, offset + node.nodeSize));
    });
    showMounted(DecorationSet.create(doc, mounted));
  };

  // The blocks' elements, when they are one per top-level block.
  const blockElements = (): HTMLCollection | null => {
    if (view === null) return null;
    const elements = view.dom.children;
    return elements.length === view.state.doc.childCount ? elements : null;
  };

  const measure = (elements: HTMLCollection, first: number, last: number) => {
    const doc = (view as EditorView).state.doc;
    let offset = 0;
    for (let index = 0; index < doc.childCount; index += 1) {
      const node = doc.child(index);
      if (index >= first && index <= last) {
        const element = elements[index] as HTMLElement;
        if (element.dataset.virtualBlock === 'mounted') {
          const height = element.getBoundingClientRect().height;
          if (height > 0) heights.set(blockKey(node, offset), height);
        }
      }
      offset += node.nodeSize;
    }
  };

  const rebuild = () => {
    if (view === null) return;
    rebuildPending = false;
    const count = view.state.doc.childCount;
    // Placeholders are dropped: every block mounted, then without decorations when virtualizing stops. The
    // new state is set first: the change these dispatches report must not ask for another rebuild.
    const next = enabled && count >= VIRTUAL_BLOCK_THRESHOLD;
    const wasActive = active;
    active = next;
    if (wasActive || next) showMounted(everyBlockMounted(view.state.doc));
    if (wasActive && !next) showMounted(DecorationSet.empty);
    range = { first: 0, last: Math.max(0, count - 1) };
    layout.measure(view, true);
    const elements = blockElements();
    if (elements !== null) measure(elements, 0, count - 1);
    lastWidth = host.clientWidth;
    lastFont = fontSignature(view.dom);
    narrowDue = active;
    if (active) schedule();
  };

  const narrow = () => {
    if (view === null) return;
    const elements = blockElements();
    const count = view.state.doc.childCount;
    if (elements === null || count === 0) return;
    const boxes = new Map<number, DOMRect>();
    const box = (index: number) => {
      let found = boxes.get(index);
      if (found === undefined) {
        found = elements[index].getBoundingClientRect();
        boxes.set(index, found);
      }
      return found;
    };
    const frameBox = host.getBoundingClientRect();
    const edges = { top: frameBox.top, bottom: frameBox.bottom, height: host.clientHeight };
    const current = { first: Math.min(range.first, count - 1), last: Math.min(range.last, count - 1) };
    if (!narrowDue && rangeCovers(current, count, (index) => box(index).top, (index) => box(index).bottom, edges)) return;
    narrowDue = false;
    measure(elements, 0, count - 1);
    const next = mountedRange(count, (index) => box(index).bottom, edges);
    if (next.first === range.first && next.last === range.last) return;
    measure(elements, next.first, next.last);
    range = next;
    updates += 1;
    host.dataset.virtualUpdates = String(updates);
    measured = true;
    try {
      redecorate();
    } finally {
      measured = false;
    }
    schedule();
  };

  const layLater = (element: HTMLElement, size: number) => {
    if (view !== null) return;
    laidAtOnce += size;
    if (laidAtOnce <= LAYOUT_SLICE) return;
    // Skipped rather than removed from the layout: it keeps its place among the blocks, so finding the block at
    // the top edge by their boxes still works.
    element.style.setProperty('content-visibility', 'hidden');
    unlaid.push({ element, size });
  };

  const layOutSlice = () => {
    for (let laid = 0; laidNext < unlaid.length && laid < LAYOUT_SLICE; laidNext += 1) {
      unlaid[laidNext].element.style.removeProperty('content-visibility');
      laid += unlaid[laidNext].size;
    }
    if (laidNext === unlaid.length) {
      unlaid.length = 0;
      laidNext = 0;
    }
  };

  const check = () => {
    frame = null;
    if (view === null) return;
    // Ranges and rebuilds measure every block: they wait until all are laid out.
    if (unlaid.length > 0) {
      if (!isComposing()) layOutSlice();
      schedule();
      return;
    }
    if (releasing) {
      if (isComposing()) {
        schedule();
        return;
      }
      releasing = false;
      frozen = null;
    }
    if (isComposing() || frozen !== null) return;
    if (rebuildPending) {
      rebuild();
      return;
    }
    if (active) narrow();
    layout.measure(view);
  };

  function schedule(): void {
    if (frame !== null || view === null) return;
    frame = requestAnimationFrame(check);
  }

  const freeze = () => {
    if (view === null || frozen !== null) return;
    releasing = false;
    const keys = new Set<string>();
    const set = placeholderKey.getState(view.state) ?? DecorationSet.empty;
    if (active) {
      for (const decoration of set.find(undefined, undefined, (spec) => spec.virtual === MOUNTED_SPEC.virtual)) {
        const node = view.state.doc.nodeAt(decoration.from);
        if (node !== null) keys.add(blockKey(node, decoration.from));
      }
    } else {
      view.state.doc.forEach((node, offset) => keys.add(blockKey(node, offset)));
    }
    frozen = keys;
  };

  const release = () => {
    if (frozen === null) return;
    releasing = true;
    schedule();
  };

  const requestRebuild = () => {
    rebuildPending = true;
    schedule();
  };

  const listen = (target: EventTarget, name: string, handler: (event: Event) => void) => {
    target.addEventListener(name, handler, true);
    disposers.push(() => target.removeEventListener(name, handler, true));
  };

  return {
    plugin,
    layoutPlugin: layout.plugin,
    nodeViews: (schema) => (enabled
      ? topBlockViews(schema, { record, heightOf: (key) => heights.get(key) ?? UNMEASURED_HEIGHT, virtualizing: () => active,
        measured: () => measured, layLater })
      : {}),
    attach(attached) {
      view = attached;
      if (!enabled) return;
      listen(host, 'scroll', () => schedule());
      listen(host, 'input', freeze);
      listen(host, 'compositionstart', freeze);
      for (const name of ['touchstart', 'wheel', 'pointerdown', 'focusout', 'compositionend']) listen(host, name, release);
      listen(host, 'keydown', (event) => {
        if (NAVIGATION_KEYS.has((event as KeyboardEvent).key)) release();
      });
      if (typeof ResizeObserver === 'function') {
        const resized = new ResizeObserver(() => {
          if (host.clientWidth !== lastWidth) requestRebuild();
        });
        resized.observe(host);
        disposers.push(() => resized.disconnect());
      }
      const styled = new MutationObserver(() => {
        if (view !== null && fontSignature(view.dom) !== lastFont) requestRebuild();
      });
      styled.observe(attached.dom, { attributes: true, attributeFilter: ['style', 'class'] });
      disposers.push(() => styled.disconnect());
      const fonts = document.fonts as FontFaceSet | undefined;
      if (fonts !== undefined && typeof fonts.addEventListener === 'function') listen(fonts, 'loadingdone', requestRebuild);
      requestRebuild();
    },
    renderedTextMatches(doc, textOf) {
      const elements = blockElements();
      if (elements === null || elements.length !== doc.childCount) return false;
      let matches = true;
      doc.forEach((node, _offset, index) => {
        const element = elements[index] as HTMLElement;
        if (matches && element.dataset.virtualBlock !== 'placeholder') matches = textOf(element) === node.textContent;
      });
      return matches;
    },
    changed() {
      if (view === null || !enabled) return;
      if ((view.state.doc.childCount >= VIRTUAL_BLOCK_THRESHOLD) !== active) rebuildPending = true;
      schedule();
    },
    destroy() {
      if (frame !== null) cancelAnimationFrame(frame);
      frame = null;
      for (const dispose of disposers.splice(0)) dispose();
      heights.clear();
      unlaid.length = 0;
      laidNext = 0;
      view = null;
    },
  };
}
