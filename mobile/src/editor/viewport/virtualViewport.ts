import type { Node as ProseNode, Schema } from 'prosemirror-model';
import { type EditorState, Plugin, PluginKey, type Transaction } from 'prosemirror-state';
import { Decoration, DecorationSet, type EditorView, type NodeViewConstructor } from 'prosemirror-view';
import { topBlockViews } from './blockViews';
import { proseLargeBlockLayout } from './largeBlockLayout';
import {
  type BlockRange, UNMEASURED_HEIGHT, VIRTUAL_BLOCK_THRESHOLD, blockKey, mountedRange, pictureBlockKeys, placeholderBlocks,
  rangeCovers,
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

const placeholderKey = new PluginKey<DecorationSet>('proseVirtualViewport');

// Keys that move the caret or the view far: the writer may leave the frozen blocks behind with them.
const NAVIGATION_KEYS = new Set(['PageUp', 'PageDown', 'ArrowUp', 'ArrowDown', 'Home', 'End']);

// Placeholders map through edits; a selection that reaches one brings its block back.
function placeholderPlugin(): Plugin<DecorationSet> {
  return new Plugin<DecorationSet>({
    key: placeholderKey,
    state: {
      init: () => DecorationSet.empty,
      apply(tr: Transaction, set: DecorationSet, _before: EditorState, after: EditorState) {
        const replaced = tr.getMeta(placeholderKey) as DecorationSet | undefined;
        let next = replaced ?? (tr.docChanged ? set.map(tr.mapping, tr.doc) : set);
        const { from, to } = after.selection;
        const touched = next.find(from, to);
        if (touched.length > 0) next = next.remove(touched);
        return next;
      },
    },
    props: { decorations: (state) => placeholderKey.getState(state) },
  });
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
  const plugin = placeholderPlugin();
  const heights = new Map<string, number>();
  let view: EditorView | null = null;
  let active = false;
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
  const disposers: (() => void)[] = [];

  const record = (key: string, height: number) => {
    heights.set(key, height);
  };

  // Replaces the placeholders by those of the current range, selection and freeze.
  const redecorate = () => {
    if (view === null) return;
    const state = view.state;
    const doc = state.doc;
    const blocks = placeholderBlocks(doc, {
      active, range, from: state.selection.from, to: state.selection.to, pictures: pictureBlockKeys(doc), frozen,
    });
    const set = DecorationSet.create(doc, blocks.map((block) =>
      Decoration.node(block.from, block.to, {}, { virtual: 'placeholder', height: heights.get(block.key) ?? UNMEASURED_HEIGHT })));
    const current = placeholderKey.getState(state) ?? DecorationSet.empty;
    if (blocks.length === 0 && current === DecorationSet.empty) return;
    view.dispatch(state.tr.setMeta(placeholderKey, set).setMeta('addToHistory', false));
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
    active = enabled && count >= VIRTUAL_BLOCK_THRESHOLD;
    range = { first: 0, last: Math.max(0, count - 1) };
    const hadPlaceholders = (placeholderKey.getState(view.state) ?? DecorationSet.empty) !== DecorationSet.empty;
    if (hadPlaceholders) view.dispatch(view.state.tr.setMeta(placeholderKey, DecorationSet.empty).setMeta('addToHistory', false));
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
    redecorate();
    schedule();
  };

  const check = () => {
    frame = null;
    if (view === null) return;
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
    view.state.doc.forEach((node, offset) => {
      if (set.find(offset, offset + node.nodeSize, (spec) => spec.virtual === 'placeholder').length === 0) keys.add(blockKey(node, offset));
    });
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
    nodeViews: (schema) => (enabled ? topBlockViews(schema, { record }) : {}),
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
      view = null;
    },
  };
}
