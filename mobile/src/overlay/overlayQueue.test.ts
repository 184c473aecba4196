import { describe, expect, it } from 'vitest';
import { overlayQueue, type OverlayQueueAction } from './overlayQueue';
import type { OverlayEntry } from './overlayRequest';
import { navigationWidth, overlayDuration, resolveGridColumns, resolveLayoutMode, resolveResponsiveMetrics } from './responsive';

const entry = (id: number, fields: Partial<OverlayEntry> = {}): OverlayEntry => ({ id, title: String(id), ...fields });
const ids = (queue: readonly OverlayEntry[]) => queue.map((e) => e.id);
const run = (queue: readonly OverlayEntry[], ...actions: OverlayQueueAction[]) => actions.reduce(overlayQueue, queue);

describe('overlay queue', () => {
  it('orders notices first, interrupts before the first ordinary entry, the rest last', () => {
    let queue = run([], { type: 'show', entry: entry(1, { priority: 'notice' }) }, { type: 'show', entry: entry(2) });
    queue = overlayQueue(queue, { type: 'show', entry: entry(3, { priority: 'interrupt' }) });
    expect(ids(queue)).toEqual([1, 3, 2]);
    queue = overlayQueue(queue, { type: 'show', entry: entry(4, { priority: 'notice' }) });
    expect(ids(queue)).toEqual([4, 1, 3, 2]);
    queue = overlayQueue(queue, { type: 'show', entry: entry(5) });
    expect(ids(queue)).toEqual([4, 1, 3, 2, 5]);
  });

  it.each([
    ['an empty queue', [] as OverlayEntry[], [7]],
    ['a queue of notices', [entry(1, { priority: 'notice' }), entry(2, { priority: 'notice' })], [1, 2, 7]],
  ])('puts an interrupt into %s at the end', (_name, queue, expected) => {
    expect(ids(overlayQueue(queue, { type: 'show', entry: entry(7, { priority: 'interrupt' }) }))).toEqual(expected);
  });

  it('keeps a hidden front sheet as closing until it finishes, and removes other hidden entries at once', () => {
    const queue = [entry(1, { kind: 'bottom-sheet' }), entry(2, { kind: 'bottom-sheet' }), entry(3)];
    const hidden = run(queue, { type: 'hide' }, { type: 'hide', id: 2 });
    expect(hidden.map((e) => [e.id, e.closing ?? false])).toEqual([[1, true], [3, false]]);
    // A closing entry takes no updates.
    expect(overlayQueue(hidden, { type: 'update', id: 1, request: { title: 'new' } })[0].title).toBe('1');
    expect(overlayQueue(hidden, { type: 'update', id: 3, request: { title: 'new' } })[1]).toEqual(entry(3, { title: 'new' }));
    expect(ids(overlayQueue(hidden, { type: 'finished', id: 1 }))).toEqual([3]);
    expect(ids(overlayQueue([entry(1), entry(2)], { type: 'hide' }))).toEqual([2]);
  });

  it('clears all but a front bottom sheet, which closes', () => {
    expect(overlayQueue([entry(1, { kind: 'bottom-sheet' }), entry(2)], { type: 'clear' })).toEqual([entry(1, { kind: 'bottom-sheet', closing: true })]);
    expect(overlayQueue([entry(1), entry(2, { kind: 'bottom-sheet' })], { type: 'clear' })).toEqual([]);
  });

  // The provider re-renders its readers only when the queue changes; a no-op must keep the same array.
  const onClose = () => undefined;
  const steady = [entry(1, { kind: 'bottom-sheet', closing: true }), entry(2, { onDismiss: onClose, description: 'd' })];
  it.each<[string, readonly OverlayEntry[], OverlayQueueAction]>([
    ['an update with the fields the entry already has', steady, { type: 'update', id: 2, request: { title: '2', onDismiss: onClose } }],
    ['an update of an unknown entry', steady, { type: 'update', id: 9, request: { title: 'x' } }],
    ['an update of a closing entry', steady, { type: 'update', id: 1, request: { title: 'x' } }],
    ['hiding an unknown entry', steady, { type: 'hide', id: 9 }],
    ['hiding the front sheet again', steady, { type: 'hide' }],
    ['finishing an unknown entry', steady, { type: 'finished', id: 9 }],
    ['hiding in an empty queue', [], { type: 'hide' }],
    ['clearing an empty queue', [], { type: 'clear' }],
    ['clearing a lone closing sheet', [steady[0]], { type: 'clear' }],
  ])('returns the same queue for %s', (_name, queue, action) => {
    expect(overlayQueue(queue, action)).toBe(queue);
  });

  it('returns a new queue when an update changes a field, keeping the other entries', () => {
    const next = overlayQueue(steady, { type: 'update', id: 2, request: { onDismiss: () => undefined } });
    expect(next).not.toBe(steady);
    expect(next[0]).toBe(steady[0]);
    expect(next[1]).toMatchObject({ id: 2, description: 'd' });
  });
});

describe('responsive metrics', () => {
  it.each([
    [1280, 234], [1100, 224], [2000, 304], [1024, 224], [1023, 0],
  ])('navigation width at %i px is %i', (width, expected) => {
    expect(navigationWidth(resolveLayoutMode(width), width)).toBe(expected);
  });

  it('splits the width into rail and content', () => {
    expect(resolveResponsiveMetrics(1280, 80)).toEqual({ availableWidth: 1200, mode: 'expanded', railWidth: 224, contentWidth: 976, gridColumns: 3 });
    expect(resolveResponsiveMetrics(700)).toEqual({ availableWidth: 700, mode: 'medium', railWidth: 0, contentWidth: 700, gridColumns: 2 });
    expect(resolveResponsiveMetrics(20, 40)).toMatchObject({ availableWidth: 0, mode: 'compact', contentWidth: 0, gridColumns: 1 });
    expect([559, 560, 959, 960].map(resolveGridColumns)).toEqual([1, 2, 2, 3]);
    expect([overlayDuration(false, 'enter'), overlayDuration(false, 'exit'), overlayDuration(true, 'enter')]).toEqual([300, 220, 0]);
  });
});
