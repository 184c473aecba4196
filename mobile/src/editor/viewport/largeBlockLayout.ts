import type { Node as ProseNode } from 'prosemirror-model';
import { Plugin, PluginKey, type Transaction } from 'prosemirror-state';
import { Decoration, DecorationSet, type EditorView } from 'prosemirror-view';
import { breakOpportunities } from '@/export/pdfTypography';

/** Text blocks and text runs of at least this many positions are laid out in runs of whole lines. */
export const LARGE_BLOCK_SIZE = 8192;
/** A run reaches to the end of the visual line this many characters further on. */
export const RUN_CHARACTERS = 2048;
/** Characters stepped over at a time when looking for a line's end. */
const LINE_STEP = 256;

/** One laid-out run: its range in the document, its box and whether it is a single line. */
export interface LayoutRun {
  readonly from: number;
  readonly to: number;
  readonly width: number;
  readonly height: number;
  readonly single: boolean;
}

interface LayoutState {
  readonly runs: readonly LayoutRun[];
  /** Whether each run is rendered in full (it overlaps the selection). */
  readonly shown: readonly boolean[];
  readonly set: DecorationSet;
}

/** The long-paragraph layout of one editor surface. */
export interface ProseLargeBlockLayout {
  readonly plugin: Plugin;
  /** Lays out the long text runs again when the document or the editable root's width changed (or when forced). */
  measure(view: EditorView, force?: boolean): void;
}

const layoutKey = new PluginKey<LayoutState>('proseLargeBlockLayout');
const EMPTY: LayoutState = { runs: [], shown: [], set: DecorationSet.empty };

/** The inline style of a run. */
export function runStyle(run: LayoutRun, shown: boolean): string {
  return `display:inline-block;vertical-align:top;width:${run.width}px;max-width:100%;white-space:${run.single ? 'pre' : 'pre-wrap'};`
    + `content-visibility:${shown ? 'visible' : 'auto'};contain-intrinsic-size:auto ${run.width}px auto ${run.height}px;`;
}

function decorate(doc: ProseNode, runs: readonly LayoutRun[], shown: readonly boolean[]): DecorationSet {
  return DecorationSet.create(doc, runs.map((run, index) => Decoration.inline(run.from, run.to,
    { 'data-prose-layout-run': 'true', style: runStyle(run, shown[index]) }, { inclusiveEnd: true })));
}

function mapRuns(runs: readonly LayoutRun[], tr: Transaction): LayoutRun[] {
  const mapped: LayoutRun[] = [];
  for (const run of runs) {
    const from = tr.mapping.map(run.from, 1);
    const to = tr.mapping.map(run.to, 1);
    if (to > from) mapped.push({ ...run, from, to });
  }
  return mapped;
}

const sameFlags = (a: readonly boolean[], b: readonly boolean[]) => a.length === b.length && a.every((flag, index) => flag === b[index]);

/** A text run long enough to lay out: where its text starts and the block that holds it. */
interface LongText {
  readonly start: number;
  readonly length: number;
  readonly block: number;
}

function longTexts(doc: ProseNode): LongText[] {
  const found: LongText[] = [];
  doc.descendants((node, position) => {
    if (!node.isTextblock) return true;
    if (node.content.size < LARGE_BLOCK_SIZE) return false;
    node.forEach((child, offset) => {
      if (child.isText && (child.text?.length ?? 0) >= LARGE_BLOCK_SIZE) {
        found.push({ start: position + 1 + offset, length: child.text?.length ?? 0, block: position });
      }
    });
    return false;
  });
  return found;
}

/** Characters read past a run's end to tell whether the line may break there. */
const BREAK_CONTEXT = 64;
const graphemes = new Intl.Segmenter(undefined, { granularity: 'grapheme' });

/**
 * Where a run starting at `start` ends when the measure puts its end at `end`: the last place at or before
 * `end` where the line may break anyway; in a word longer than the run, the grapheme boundary there (the
 * browser breaks such a word wherever it must). Runs are drawn as separate boxes, so an end inside a word
 * would split the word across two lines.
 */
export function runEndAt(text: string, start: number, end: number): number {
  if (end >= text.length) return text.length;
  // The character before the run's start too, as the rules look at what comes before a break.
  const before = start === 0 ? 0 : (text.codePointAt(start - 2) ?? 0) > 0xFFFF && start >= 2 ? 2 : 1;
  const from = start - before;
  const window = text.slice(from, Math.min(text.length, end + BREAK_CONTEXT));
  const [low, limit] = [start - from, end - from];
  let found = 0;
  for (const offset of breakOpportunities(window)) {
    if (offset > limit) break;
    if (offset > low) found = offset;
  }
  if (found > 0) return from + found;
  const rest = window.slice(low);
  let first = rest.length;
  for (const { index, segment } of graphemes.segment(rest)) {
    if (index > limit - low) break;
    if (index > 0) found = index;
    else first = segment.length;
  }
  return start + (found > 0 ? found : first);
}

/** The ends of the runs of a text, each where `measuredEnd` puts it from the run's start, moved to a break. */
export function runEnds(text: string, measuredEnd: (start: number) => number): number[] {
  const ends: number[] = [];
  for (let index = 0; index < text.length;) {
    const measured = measuredEnd(index);
    const end = measured <= index ? text.length : runEndAt(text, index, measured);
    ends.push(end);
    index = end;
  }
  return ends;
}

const floor64 = (value: number) => Math.floor(value * 64) / 64;
const ceil64 = (value: number) => Math.ceil(value * 64) / 64;

function lineHeightOf(element: HTMLElement): number {
  const style = getComputedStyle(element);
  const line = parseFloat(style.lineHeight);
  return floor64(Number.isFinite(line) && line > 0 ? line : 1.7 * parseFloat(style.fontSize));
}

// Cuts one long text into runs of whole visual lines, measured with DOM ranges over its text node.
function cutText(view: EditorView, text: LongText): LayoutRun[] {
  const block = view.nodeDOM(text.block);
  if (!(block instanceof HTMLElement) || block.dataset.virtualBlock === 'placeholder') return [];
  const style = getComputedStyle(block);
  const contentWidth = block.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
  if (!(contentWidth > 0)) return [];
  const at = view.domAtPos(text.start + 1);
  const node = at.node;
  if (node.nodeType !== Node.TEXT_NODE || (node.nodeValue ?? '').length !== text.length) return [];
  const line = lineHeightOf(block);
  if (!(line > 0)) return [];
  const range = document.createRange();
  const box = (from: number, to: number) => {
    range.setStart(node, from);
    range.setEnd(node, to);
    return range.getBoundingClientRect();
  };
  // The bottom of a character's line: a range over the first character of a wrapped line also covers the end
  // of the line before in some engines, so its top is that line's.
  const bottom = (index: number) => box(index, index + 1).bottom;
  const length = text.length;
  const firstAtOrBelow = (low: number, high: number, edge: number) => {
    while (low < high) {
      const middle = (low + high) >> 1;
      if (bottom(middle) >= edge) high = middle;
      else low = middle + 1;
    }
    return low;
  };
  const lastBottom = bottom(length - 1);
  const lastLineStart = firstAtOrBelow(0, length - 1, lastBottom - line / 2);
  const lineEnd = (index: number) => {
    const below = bottom(index) + line / 2;
    let step = index + LINE_STEP;
    while (step < length && bottom(step) < below) step += LINE_STEP;
    return firstAtOrBelow(Math.max(index + 1, step - LINE_STEP), Math.min(step, length), below);
  };
  // Inline content before the text on the same line: the first run ends with that line.
  let midLine = false;
  if (text.start > text.block + 1) {
    const before = view.coordsAtPos(text.start, -1);
    midLine = Math.abs(before.bottom - bottom(0)) < line / 2;
  }
  const content = node.nodeValue ?? '';
  const ends = runEnds(content, (index) => {
    if (index === 0 && midLine) return lineEnd(0);
    if (index >= lastLineStart) return length;
    return lineEnd(Math.min(index + RUN_CHARACTERS, lastLineStart));
  });
  const runs: LayoutRun[] = [];
  let index = 0;
  for (const end of ends) {
    const lines = Math.max(1, Math.round((bottom(end - 1) - bottom(index)) / line) + 1);
    const single = lines === 1;
    runs.push({
      from: text.start + index,
      to: text.start + end,
      width: single ? ceil64(box(index, end).width) : floor64(contentWidth),
      height: lines * line,
      single,
    });
    index = end;
  }
  range.detach();
  return runs;
}

/**
 * Lets the browser skip rendering the off-screen parts of very long paragraphs: their long text runs are cut
 * into runs of whole visual lines of about 2048 characters, each an inline box whose rendering may be
 * skipped while off screen; the runs that hold the selection are always rendered.
 */
export function proseLargeBlockLayout(isComposing: () => boolean): ProseLargeBlockLayout {
  const supported = typeof CSS !== 'undefined' && typeof CSS.supports === 'function' && CSS.supports('content-visibility', 'auto');
  let measuredDoc: ProseNode | null = null;
  let measuredWidth = -1;

  const plugin = new Plugin<LayoutState>({
    key: layoutKey,
    state: {
      init: () => EMPTY,
      apply(tr, value, _before, after) {
        const replaced = tr.getMeta(layoutKey) as readonly LayoutRun[] | undefined;
        if (replaced === undefined && value.runs.length === 0) return value;
        const runs = replaced ?? (tr.docChanged ? mapRuns(value.runs, tr) : value.runs);
        const { from, to } = after.selection;
        const shown = isComposing() && runs.length === value.shown.length
          ? value.shown
          : runs.map((run) => run.from <= to && run.to >= from);
        if (replaced === undefined && !tr.docChanged && sameFlags(shown, value.shown)) return value;
        return { runs, shown, set: runs.length === 0 ? DecorationSet.empty : decorate(after.doc, runs, shown) };
      },
    },
    props: { decorations: (state) => layoutKey.getState(state)?.set },
  });

  const replace = (view: EditorView, runs: readonly LayoutRun[]) => {
    view.dispatch(view.state.tr.setMeta(layoutKey, runs).setMeta('addToHistory', false));
  };

  return {
    plugin,
    measure(view, force = false) {
      if (!supported) return;
      const doc = view.state.doc;
      const width = view.dom.clientWidth;
      if (!force && doc === measuredDoc && width === measuredWidth) return;
      const previous = layoutKey.getState(view.state) ?? EMPTY;
      const texts = longTexts(doc);
      if (texts.length === 0 && previous.runs.length === 0) {
        view.dom.dataset.largeBlockRuns = '0';
        measuredDoc = doc;
        measuredWidth = width;
        return;
      }
      // Measured on the natural layout, without the runs of before.
      if (previous.runs.length > 0) replace(view, []);
      const runs = texts.flatMap((text) => cutText(view, text));
      if (runs.length > 0) replace(view, runs);
      view.dom.dataset.largeBlockRuns = String(runs.length);
      measuredDoc = view.state.doc;
      measuredWidth = view.dom.clientWidth;
    },
  };
}
