import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { type LaunchUpkeep, createLaunchUpkeep } from './launchUpkeep';

const WAITS = { searchMs: 3_000, latestMs: 60_000 };

type Step = ['shown' | 'started' | 'answered'] | ['wait', number];

// Plays `steps` on a new gate and answers the time (from its first use) at which it opened, or null.
async function openedAt(steps: readonly Step[]): Promise<number | null> {
  const gate: LaunchUpkeep = createLaunchUpkeep(WAITS);
  let at: number | null = null;
  const start = Date.now();
  void gate.ready().then(() => {
    at = Date.now() - start;
  });
  for (const step of steps) {
    if (step[0] === 'wait') {
      await vi.advanceTimersByTimeAsync(step[1]);
    } else {
      if (step[0] === 'shown') gate.libraryShown();
      if (step[0] === 'started') gate.searchStarted();
      if (step[0] === 'answered') gate.searchAnswered();
      await vi.advanceTimersByTimeAsync(0);
    }
  }
  await vi.advanceTimersByTimeAsync(120_000);
  return at;
}

describe('the launch\'s upkeep', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it.each<{ name: string; steps: Step[]; at: number }>([
    { name: 'waits for the library and then a while for a search', steps: [['wait', 5_000], ['shown']], at: 8_000 },
    { name: 'waits for a search begun after the library showed until it is answered', steps: [['shown'], ['wait', 1_000], ['started'], ['wait', 10_000], ['answered']], at: 11_000 },
    { name: 'runs on a search answered before the library showed', steps: [['wait', 2_000], ['started'], ['answered']], at: 2_000 },
    { name: 'runs at the latest when the library never shows', steps: [], at: 60_000 },
    { name: 'runs at the latest when a search is never answered', steps: [['shown'], ['started']], at: 60_000 },
    { name: 'counts the library shown once', steps: [['shown'], ['wait', 2_000], ['shown']], at: 3_000 },
  ])('$name', async ({ steps, at }) => {
    expect(await openedAt(steps)).toBe(at);
  });
});
