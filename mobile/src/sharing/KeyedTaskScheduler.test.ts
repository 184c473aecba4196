import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { KeyedTaskScheduler } from './KeyedTaskScheduler';

describe('KeyedTaskScheduler', () => {
  beforeEach(() => { vi.useFakeTimers(); });
  afterEach(() => { vi.useRealTimers(); });

  it('runs at least every maximum wait under a steady stream of requests, with the latest value', async () => {
    const runs: Array<[number, number]> = [];
    const scheduler = new KeyedTaskScheduler<number>(async (_key, value) => { runs.push([Date.now(), value]); },
      { debounceMs: 2_000, maxWaitMs: 10_000 }, () => undefined);
    const start = Date.now();
    for (let second = 0; second < 60; second += 1) {
      scheduler.schedule('publications', second);
      await vi.advanceTimersByTimeAsync(1_000);
    }
    const gaps = runs.map(([at], index) => at - (index === 0 ? start : runs[index - 1][0]));
    expect(runs.length).toBeGreaterThanOrEqual(5);
    expect(Math.max(...gaps)).toBeLessThanOrEqual(10_000);
    expect(runs.at(-1)![1]).toBeGreaterThan(50);
    scheduler.dispose();
  });

  it('runs again after a failure once flushed, and refuses bad timings', async () => {
    let fail = true;
    const errors: unknown[] = [];
    const task = vi.fn(async () => { if (fail) throw new Error('offline'); });
    const scheduler = new KeyedTaskScheduler<null>(task, { debounceMs: 100, maxWaitMs: 100 }, (error) => errors.push(error));
    scheduler.schedule('k', null);
    await vi.advanceTimersByTimeAsync(100);
    expect(errors).toHaveLength(1);
    fail = false;
    await scheduler.flush('k');
    expect(task).toHaveBeenCalledTimes(2);
    expect(() => new KeyedTaskScheduler(task, { debounceMs: -1, maxWaitMs: 0 }, () => undefined)).toThrow('Debounce duration must be non-negative');
    expect(() => new KeyedTaskScheduler(task, { debounceMs: 10, maxWaitMs: 5 }, () => undefined)).toThrow('Maximum wait must be at least the debounce duration');
  });
});
