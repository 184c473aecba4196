import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { APP_SYNC_SCHEDULE, type SyncReason, SyncScheduler, SyncTimeoutError } from './SyncScheduler';

beforeEach(() => {
  vi.useFakeTimers({ now: 0 });
});
afterEach(() => {
  vi.useRealTimers();
});

// A synchronisation that records when it started with which reason and finishes after `duration` ms.
function recorder(duration = 0) {
  const runs: [number, SyncReason][] = [];
  const synchronize = vi.fn(async (reason: SyncReason) => {
    runs.push([Date.now(), reason]);
    if (duration > 0) await new Promise((resolve) => setTimeout(resolve, duration));
    return reason;
  });
  return { runs, synchronize };
}

describe('SyncScheduler', () => {
  it('debounces local changes but runs at the maximum wait while changes keep coming', async () => {
    const { runs, synchronize } = recorder();
    const scheduler = new SyncScheduler(synchronize, APP_SYNC_SCHEDULE);
    for (let time = 0; time <= 4000; time += 500) {
      scheduler.schedule('local-change');
      await vi.advanceTimersByTimeAsync(500);
    }
    expect(runs[0]).toEqual([3000, 'local-change']);
  });

  it('runs a single local change after its debounce', async () => {
    const { runs, synchronize } = recorder();
    const scheduler = new SyncScheduler(synchronize, APP_SYNC_SCHEDULE);
    scheduler.schedule('local-change');
    await vi.advanceTimersByTimeAsync(749);
    expect(runs).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(runs).toEqual([[750, 'local-change']]);
  });

  it('upgrades the pending reason and re-arms for the smaller of its debounce and the time left', async () => {
    const { runs, synchronize } = recorder();
    const scheduler = new SyncScheduler(synchronize, APP_SYNC_SCHEDULE);
    scheduler.schedule('local-change');
    await vi.advanceTimersByTimeAsync(100);
    scheduler.schedule('network-restored');
    scheduler.schedule('foreground');
    await vi.advanceTimersByTimeAsync(5000);
    expect(runs).toEqual([[1600, 'network-restored']]);
  });

  it('runs a reason queued during a run right after it, in the same drain', async () => {
    const { runs, synchronize } = recorder(1000);
    const scheduler = new SyncScheduler(synchronize, APP_SYNC_SCHEDULE);
    const drain = scheduler.runNow();
    await vi.advanceTimersByTimeAsync(200);
    scheduler.schedule('foreground');
    await vi.advanceTimersByTimeAsync(2000);
    expect(runs).toEqual([[0, 'manual'], [1000, 'foreground']]);
    await expect(drain).resolves.toBe('foreground');
  });

  it('joins a running drain with runNow, which then also runs the manual reason', async () => {
    const { runs, synchronize } = recorder(1000);
    const scheduler = new SyncScheduler(synchronize, APP_SYNC_SCHEDULE);
    scheduler.schedule('foreground');
    await vi.advanceTimersByTimeAsync(300);
    const joined = scheduler.runNow();
    await vi.advanceTimersByTimeAsync(3000);
    expect(runs).toEqual([[250, 'foreground'], [1250, 'manual']]);
    await expect(joined).resolves.toBe('manual');
  });

  it('fails a run that outlasts the time-out; an automatic failure goes to the callback', async () => {
    const { synchronize } = recorder(40_000);
    const failures: unknown[] = [];
    const scheduler = new SyncScheduler(synchronize, APP_SYNC_SCHEDULE, (error) => failures.push(error));
    const manual = scheduler.runNow();
    const outcome = manual.catch((error: unknown) => error);
    await vi.advanceTimersByTimeAsync(30_000);
    const error = await outcome;
    expect(error).toBeInstanceOf(SyncTimeoutError);
    expect(error).toMatchObject({ name: 'SyncTimeoutError', timeoutMs: 30_000, message: 'Synchronization timed out after 30000ms' });

    scheduler.schedule('local-change');
    await vi.advanceTimersByTimeAsync(31_000);
    expect(failures).toHaveLength(1);
    expect(failures[0]).toBeInstanceOf(SyncTimeoutError);
  });

  it('ignores schedules and refuses runNow after dispose, and forgets what was pending', async () => {
    const { runs, synchronize } = recorder();
    const scheduler = new SyncScheduler(synchronize, APP_SYNC_SCHEDULE);
    scheduler.schedule('local-change');
    scheduler.dispose();
    scheduler.schedule('foreground');
    await vi.advanceTimersByTimeAsync(5000);
    expect(runs).toEqual([]);
    await expect(scheduler.runNow()).rejects.toThrow('Sync scheduler is disposed');
  });

  it.each<[string, Partial<typeof APP_SYNC_SCHEDULE>, string]>([
    ['a negative debounce', { debounceMs: { ...APP_SYNC_SCHEDULE.debounceMs, foreground: -1 } }, 'Sync debounce durations must be non-negative'],
    ['an endless debounce', { debounceMs: { ...APP_SYNC_SCHEDULE.debounceMs, manual: Infinity } }, 'Sync debounce durations must be non-negative'],
    ['a negative maximum wait', { maxWaitMs: -5 }, 'Sync maximum wait must be non-negative'],
    ['a zero time-out', { timeoutMs: 0 }, 'Sync timeout must be positive'],
    ['an endless time-out', { timeoutMs: Infinity }, 'Sync timeout must be positive'],
  ])('refuses %s', (_name, change, message) => {
    expect(() => new SyncScheduler(async () => undefined, { ...APP_SYNC_SCHEDULE, ...change })).toThrow(message);
  });
});
