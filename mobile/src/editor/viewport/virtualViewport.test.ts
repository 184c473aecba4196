// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Node as ProseNode } from 'prosemirror-model';
import { TextSelection } from 'prosemirror-state';
import { EditorView } from 'prosemirror-view';
import { ProseEngine, proseSchema } from '@/editor/prose';
import { captureProseScroll, restoreProseScroll } from './scrollAnchors';
import { type ProseVirtualViewport, proseVirtualViewport } from './virtualViewport';
import { type WindowingInput, mountedRange, pictureBlockKeys, placeholderBlocks, rangeCovers } from './windowing';

const identity = { documentId: 'doc-1', surfaceId: 'body', sessionEpoch: '9-z' };

function paragraph(index: number): ProseNode {
  // Lengths vary so that blocks have different heights.
  return proseSchema.node('paragraph', { id: `b${index}` }, [proseSchema.text(`${index} `.padEnd(40 + (index % 7) * 60, 'x'))]);
}

function picture(index: number): ProseNode {
  return proseSchema.node('paragraph', { id: `b${index}` }, [proseSchema.node('image', { src: 'https://example.com/a.png' })]);
}

const docOf = (blocks: ProseNode[]) => proseSchema.node('doc', null, blocks);
const paragraphs = (count: number) => Array.from({ length: count }, (_, index) => paragraph(index));

describe('which blocks stand in as placeholders', () => {
  const doc = docOf([...paragraphs(20), picture(20), picture(21), ...paragraphs(30).slice(22)]);
  const base: WindowingInput = { active: true, range: { first: 5, last: 9 }, from: 1, to: 1, pictures: new Set(), frozen: null };
  const indexes = (input: Partial<WindowingInput>) => placeholderBlocks(doc, { ...base, ...input }).map((block) => block.index);

  it.each([
    ['outside the range, but the caret\'s block', {}, [1, 2, 3, 4, ...Array.from({ length: 20 }, (_, i) => i + 10)]],
    ['nothing while not virtualizing', { active: false }, []],
  ])('%s', (_name, input, expected) => {
    expect(indexes(input)).toEqual(expected);
  });

  it('keeps the blocks of both selection ends and those between, and the blocks with pictures', () => {
    const from = doc.child(0).nodeSize + 3;
    let to = 0;
    doc.forEach((node, offset, index) => {
      if (index === 14) to = offset + 1;
    });
    const shown = indexes({ from, to, pictures: pictureBlockKeys(doc) });
    for (const kept of [1, 2, 3, 4, 10, 11, 12, 13, 14, 20, 21]) expect(shown).not.toContain(kept);
    expect(shown).toContain(15);
    expect(shown).toContain(0);
  });

  it('keeps what was mounted when input froze the set', () => {
    expect(indexes({ frozen: new Set(['b2', 'b12']) })).not.toContain(12);
    expect(indexes({ frozen: new Set(['b2', 'b12']) })).toContain(13);
  });

  it('remembers only the first ten blocks with pictures', () => {
    const many = docOf(Array.from({ length: 14 }, (_, index) => picture(index)));
    expect([...pictureBlockKeys(many)]).toEqual(Array.from({ length: 10 }, (_, index) => `b${index}`));
  });
});

describe('the range to mount', () => {
  // Blocks of 100 px stacked from 0; a viewport of 300 px.
  const bottom = (index: number) => (index + 1) * 100;
  const top = (index: number) => index * 100;

  it('reaches three viewport heights beyond each edge, one block more each way', () => {
    expect(mountedRange(100, bottom, { top: 3000, bottom: 3300, height: 300 })).toEqual({ first: 19, last: 42 });
    expect(mountedRange(100, bottom, { top: 0, bottom: 300, height: 300 })).toEqual({ first: 0, last: 12 });
    expect(mountedRange(30, bottom, { top: 2700, bottom: 3000, height: 300 })).toEqual({ first: 16, last: 29 });
  });

  it('is kept while it still covers half the margin beyond each edge', () => {
    const host = { top: 3000, bottom: 3300, height: 300 };
    expect(rangeCovers({ first: 19, last: 42 }, 100, top, bottom, host)).toBe(true);
    expect(rangeCovers({ first: 19, last: 42 }, 100, top, bottom, { ...host, top: 3700, bottom: 4000 })).toBe(false);
    expect(rangeCovers({ first: 0, last: 99 }, 100, top, bottom, host)).toBe(true);
  });
});

// A layout of stacked blocks: a mounted block is a line of 20 px per 60 characters, a placeholder its
// own height; the scrolling host shows 400 px from its scroll offset.
const geometry = { scrollTop: 0, viewport: 400, width: 480 };

function heightOf(element: HTMLElement): number {
  if (element.style.getPropertyValue('content-visibility') === 'hidden') return 0;
  if (element.dataset.virtualBlock === 'placeholder') return parseFloat(element.style.height) || 0;
  return 20 * Math.max(1, Math.ceil((element.textContent ?? '').length / (geometry.width / 8)));
}

function box(top: number, height: number): DOMRect {
  return { top, bottom: top + height, height, left: 0, right: geometry.width, width: geometry.width, x: 0, y: top, toJSON: () => ({}) };
}

let host: HTMLElement;
let view: EditorView | null = null;
let viewport: ProseVirtualViewport | null = null;

beforeEach(() => {
  geometry.scrollTop = 0;
  geometry.width = 480;
  host = document.createElement('div');
  Object.defineProperty(host, 'scrollTop', { get: () => geometry.scrollTop, set: (value: number) => void (geometry.scrollTop = value) });
  Object.defineProperty(host, 'clientHeight', { get: () => geometry.viewport });
  Object.defineProperty(host, 'clientWidth', { get: () => geometry.width });
  document.body.append(host);
  vi.spyOn(Element.prototype, 'getBoundingClientRect').mockImplementation(function layout(this: Element) {
    if (this === host) return box(0, geometry.viewport);
    const root = host.querySelector('.ProseMirror');
    if (root !== null && this.parentElement === root) {
      let top = -geometry.scrollTop;
      for (const sibling of Array.from(root.children)) {
        if (sibling === this) return box(top, heightOf(this as HTMLElement));
        top += heightOf(sibling as HTMLElement);
      }
    }
    return box(0, 0);
  });
});

afterEach(() => {
  viewport?.destroy();
  view?.destroy();
  view = null;
  viewport = null;
  host.remove();
  vi.restoreAllMocks();
});

// An engine in a view inside `host`, wired to the viewport as the editor surface wires them.
const input = { composing: false };

function mounted(blocks: ProseNode[], caret = 1): { engine: ProseEngine; view: EditorView } {
  input.composing = false;
  const shown = proseVirtualViewport(host, () => input.composing);
  viewport = shown;
  const engine = new ProseEngine(identity, docOf(blocks), [shown.plugin, shown.layoutPlugin]);
  engine.dispatch(engine.state.tr.setSelection(TextSelection.create(engine.state.doc, caret)));
  const editor = new EditorView(host, {
    state: engine.state,
    nodeViews: shown.nodeViews(proseSchema),
    dispatchTransaction: (tr) => engine.dispatch(tr),
  });
  engine.subscribe(() => {
    editor.updateState(engine.state);
    shown.changed();
  });
  shown.attach(editor);
  view = editor;
  return { engine, view: editor };
}

async function frames(count = 6): Promise<void> {
  for (let i = 0; i < count; i += 1) await new Promise((resolve) => requestAnimationFrame(() => resolve(undefined)));
}

function states(): string[] {
  return Array.from(view?.dom.children ?? []).map((element) => (element as HTMLElement).dataset.virtualBlock ?? '');
}

const placeholderCount = () => states().filter((state) => state === 'placeholder').length;

function scrollTo(offset: number): void {
  geometry.scrollTop = offset;
  host.dispatchEvent(new Event('scroll'));
}

// Editors of a few hundred blocks in a simulated page are slow to build on a loaded machine.
describe('the virtual viewport in an editor', { timeout: 30_000 }, () => {
  it('mounts only the blocks near the visible area once a document has 100 blocks, at their measured heights', async () => {
    mounted(paragraphs(160));
    const full = Array.from(view!.dom.children).map((element) => heightOf(element as HTMLElement));
    await frames();
    const shown = states();
    expect(shown[0]).toBe('mounted');
    expect(shown[159]).toBe('placeholder');
    expect(placeholderCount()).toBeGreaterThan(60);
    // Placeholders keep the heights measured when everything was mounted: the document does not move.
    Array.from(view!.dom.children).forEach((element, index) => expect(heightOf(element as HTMLElement)).toBe(full[index]));
    const placeholder = view!.dom.children[159] as HTMLElement;
    expect(placeholder.textContent).toBe('');
    expect(placeholder.getAttribute('aria-hidden')).toBe('true');
    expect(placeholder.tagName).toBe('P');
  });

  it('mounts a long document whole once to measure it, then only the blocks near the visible area', async () => {
    const { engine } = mounted(paragraphs(160));
    const shown: number[] = [];
    engine.subscribe(() => shown.push(placeholderCount()));
    await frames();
    expect(shown).toHaveLength(2);
    expect(shown[0]).toBe(0);
    expect(shown[1]).toBeGreaterThan(60);
  });

  it('reads each block\'s box at most twice while a long document opens and narrows, besides the mounted range', async () => {
    mounted(paragraphs(160));
    const boxes = vi.mocked(Element.prototype.getBoundingClientRect);
    boxes.mockClear();
    await frames();
    const blockReads = boxes.mock.contexts.filter((element) => (element as Element).parentElement === view!.dom
      || !(element as Element).isConnected).length;
    const stillMounted = states().filter((state) => state === 'mounted').length;
    expect(placeholderCount()).toBeGreaterThan(60);
    // Once when every block is mounted, once more when the range is chosen; a departing view need not measure.
    expect(blockReads).toBeLessThanOrEqual(2 * 160 + stillMounted + 20);
  });

  it('lays out a long document a slice a frame, the caret\'s block at once, then measures it whole and narrows', async () => {
    const long = Array.from({ length: 300 }, (_, index) => proseSchema.node('paragraph', { id: `b${index}` },
      [proseSchema.text(`${index} `.padEnd(800 + (index % 5) * 40, 'y'))]));
    const caret = docOf(long).content.size - 2;
    const { engine } = mounted(long, caret);
    const unrendered = (element: Element) => (element as HTMLElement).style.getPropertyValue('content-visibility') === 'hidden';
    const hidden = () => Array.from(view!.dom.children).filter(unrendered).length;
    expect(hidden()).toBeGreaterThan(30);
    expect(unrendered(view!.dom.children[0])).toBe(false);
    expect(unrendered(view!.dom.children[299])).toBe(false);
    const textOf = (element: Element) => element.textContent ?? '';
    expect(viewport!.renderedTextMatches(engine.state.doc, textOf)).toBe(true);
    const changes: { placeholders: number; changed: boolean }[] = [];
    engine.subscribe((changed) => changes.push({ placeholders: placeholderCount(), changed }));
    await frames(10);
    expect(hidden()).toBe(0);
    // Laying out does not read back as an edit; measuring waits for the whole document.
    expect(changes.map((change) => change.changed)).not.toContain(true);
    expect(changes.map((change) => change.placeholders > 0)).toEqual([false, true]);
    Array.from(view!.dom.children).forEach((element, index) => {
      if ((element as HTMLElement).dataset.virtualBlock === 'placeholder') {
        expect(heightOf(element as HTMLElement)).toBe(20 * Math.ceil(engine.state.doc.child(index).textContent.length / 60));
      }
    });
    expect(states()[299]).toBe('mounted');
    expect(engine.state.selection.from).toBe(caret);
  });

  it('never virtualizes 99 blocks, and does from the 100th on', async () => {
    const { engine } = mounted(paragraphs(99));
    await frames();
    expect(placeholderCount()).toBe(0);
    engine.dispatch(engine.state.tr.insert(engine.state.doc.content.size, paragraph(99)));
    await frames();
    expect(placeholderCount()).toBeGreaterThan(0);
  });

  it('follows the scroll position and keeps the block with the caret mounted', async () => {
    const { engine } = mounted(paragraphs(160));
    await frames();
    const end = engine.state.doc.content.size - 1;
    engine.select(end);
    await frames();
    expect(states()[159]).toBe('mounted');
    const middle = (view!.dom.children[100] as HTMLElement).getBoundingClientRect().top;
    scrollTo(middle);
    await frames();
    expect(Number(host.dataset.virtualUpdates)).toBeGreaterThan(0);
    expect(states()[100]).toBe('mounted');
    expect(states()[0]).toBe('placeholder');
    expect(states()[159]).toBe('mounted');
  });

  it('mounts the block the caret enters at once, also right after the last mounted block', async () => {
    const { engine } = mounted(paragraphs(160));
    await frames();
    const first = states().indexOf('placeholder');
    expect(states()[first - 1]).toBe('mounted');
    let start = 0;
    engine.state.doc.forEach((_node, offset, index) => {
      if (index === first) start = offset;
    });
    engine.select(start + 3);
    expect(states()[first]).toBe('mounted');
    expect(view!.dom.children[first].textContent).toBe(engine.state.doc.child(first).textContent);
  });

  it('keeps the mounted set while the writer types, until a wheel turns it loose', async () => {
    mounted(paragraphs(160));
    await frames();
    const before = states();
    host.dispatchEvent(new Event('input'));
    scrollTo((view!.dom.children[130] as HTMLElement).getBoundingClientRect().top);
    await frames();
    expect(states()).toEqual(before);
    host.dispatchEvent(new Event('wheel'));
    await frames();
    expect(states()[130]).toBe('mounted');
  });

  it('keeps the blocks of an input composition mounted until it ends', async () => {
    mounted(paragraphs(160));
    await frames();
    const before = states();
    input.composing = true;
    host.dispatchEvent(new Event('compositionstart'));
    scrollTo((view!.dom.children[130] as HTMLElement).getBoundingClientRect().top);
    await frames();
    host.dispatchEvent(new Event('compositionend'));
    await frames();
    expect(states()).toEqual(before);
    input.composing = false;
    await frames();
    expect(states()[130]).toBe('mounted');
    expect(states()[40]).toBe('placeholder');
  });

  it('keeps the scroll anchor\'s block at the top edge as the mounted range moves', async () => {
    mounted(paragraphs(160));
    await frames();
    const target = view!.dom.children[110] as HTMLElement;
    scrollTo(target.getBoundingClientRect().top + geometry.scrollTop + 7);
    const anchor = captureProseScroll(host);
    expect(anchor?.id).toBe('b110');
    await frames();
    expect(states()[110]).toBe('mounted');
    expect(captureProseScroll(host)).toEqual(anchor);
    // A narrower window makes blocks taller; the anchor puts the same block back at the top edge.
    geometry.width = 240;
    restoreProseScroll(host, anchor!);
    expect(captureProseScroll(host)?.id).toBe('b110');
    expect(captureProseScroll(host)?.fraction).toBeCloseTo(anchor!.fraction, 5);
  });

  it('installs no block views and no placeholders when turned off', async () => {
    const shown = proseVirtualViewport(host, () => false, false);
    expect(shown.nodeViews(proseSchema)).toEqual({});
    shown.destroy();
  });
});
