// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { type PendingCommitWatch, watchPendingCommit } from './pendingCommit';

type Step = ['start'] | ['end', string] | ['input', string, string | null];

// A composition event with its text (the test's document gives composition events none).
function composition(type: string, data: string): Event {
  return Object.defineProperty(new Event(type, { bubbles: true }), 'data', { value: data });
}

function play(field: EventTarget, steps: readonly Step[]): void {
  for (const step of steps) {
    if (step[0] === 'start') field.dispatchEvent(composition('compositionstart', ''));
    else if (step[0] === 'end') field.dispatchEvent(composition('compositionend', step[1]));
    else field.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: step[1], data: step[2] }));
  }
}

// The order WebKit gives for one syllable of ibus's Hangul engine: shown, taken out, the composition ended empty.
const composedThenTakenOut: Step[] = [
  ['start'], ['input', 'insertCompositionText', '녕'], ['input', 'deleteCompositionText', null], ['end', ''],
];
const committed: Step[] = [['input', 'insertFromComposition', '녕'], ['end', '녕']];

const LIMIT = 500;

// Begins a wait and gives whether it has ended.
function waitOn(watch: PendingCommitWatch): () => boolean {
  let done = false;
  void watch.settled(LIMIT).then(() => {
    done = true;
  });
  return () => done;
}

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('watchPendingCommit', () => {
  // What happened before the wait begins, what happens during it, and whether the wait lasts to its limit.
  const cases: [string, Step[], Step[], boolean][] = [
    ['nothing composed', [], [], false],
    ['a syllable committed', [...composedThenTakenOut, ...committed], [], false],
    ['a composition ended with its text', [['start'], ['input', 'insertCompositionText', '안'], ['end', '안']], [], false],
    ['a composition ended having shown nothing', [['start'], ['end', '']], [], false],
    ['a syllable taken out, its commit coming during the wait', composedThenTakenOut, committed, false],
    ['a syllable taken out, a new composition beginning', composedThenTakenOut, [['start']], false],
    ['a syllable taken out, other text typed', composedThenTakenOut, [['input', 'insertText', ' ']], false],
    ['a syllable taken out and never committed', composedThenTakenOut, [], true],
    ['a syllable taken out, only another removal coming', composedThenTakenOut, [['input', 'deleteCompositionText', null]], true],
  ];

  it.each(cases)('%s', async (_what, before, during, waitsToLimit) => {
    const field = document.createElement('div');
    const watch = watchPendingCommit(field);
    play(field, before);
    const done = waitOn(watch);
    play(field, during);
    await vi.advanceTimersByTimeAsync(1);
    expect(done()).toBe(!waitsToLimit);
    await vi.advanceTimersByTimeAsync(LIMIT);
    expect(done()).toBe(true);
    watch.stop();
  });

  it('waits no longer than the limit after the composition ended', async () => {
    const field = document.createElement('div');
    const watch = watchPendingCommit(field);
    play(field, composedThenTakenOut);
    await vi.advanceTimersByTimeAsync(LIMIT - 100);
    const done = waitOn(watch);
    await vi.advanceTimersByTimeAsync(99);
    expect(done()).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(done()).toBe(true);
    await vi.advanceTimersByTimeAsync(1);
    const again = waitOn(watch);
    await vi.advanceTimersByTimeAsync(0);
    expect(again()).toBe(true);
    watch.stop();
  });

  it('ends every wait once stopped, and follows nothing after', async () => {
    const field = document.createElement('div');
    const watch = watchPendingCommit(field);
    play(field, composedThenTakenOut);
    const waited = watch.settled(LIMIT);
    watch.stop();
    await vi.advanceTimersByTimeAsync(1);
    await expect(waited).resolves.toBeUndefined();
    play(field, composedThenTakenOut);
    const done = waitOn(watch);
    await vi.advanceTimersByTimeAsync(0);
    expect(done()).toBe(true);
  });
});
