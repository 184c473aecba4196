import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { runSetupSteps, watchdogMessage, type SetupOperations } from './setupSteps';

const after = (ms: number, value: unknown = undefined) => () => new Promise((resolve) => setTimeout(() => resolve(value), ms));
const failAfter = (ms: number, reason: unknown) => () => new Promise((_, reject) => setTimeout(() => reject(reason), ms));

function operations(overrides: Partial<SetupOperations> = {}): SetupOperations {
  return { translations: after(10), settings: after(10), database: after(10), session: after(10), ...overrides };
}

describe('runSetupSteps', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('gives the device session a fresh limit once the database is open', async () => {
    const session = vi.fn(after(7900));
    const run = runSetupSteps(operations({ database: after(7900), session }));
    await vi.advanceTimersByTimeAsync(7800);
    expect(session).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(8000);
    await expect(run).resolves.toBeUndefined();
    expect(session).toHaveBeenCalledOnce();
  });

  it.each([
    ['local database', { database: after(8100) }],
    ['device session', { session: after(8100) }],
    ['i18n', { translations: after(9000) }],
    ['preferences', { settings: after(8001) }],
  ])('fails a step over 8 s with "%s initialization timed out"', async (name, override) => {
    const run = runSetupSteps(operations(override));
    const outcome = expect(run).rejects.toThrow(`${name} initialization timed out`);
    await vi.advanceTimersByTimeAsync(20_000);
    await outcome;
  });

  it('ends with the first failure and never runs the session after a failed database', async () => {
    const session = vi.fn(after(1));
    const run = runSetupSteps(operations({ settings: failAfter(5, new Error('first')), database: failAfter(50, new Error('second')), session }));
    const outcome = expect(run).rejects.toThrow('first');
    await vi.advanceTimersByTimeAsync(100);
    await outcome;
    expect(session).not.toHaveBeenCalled();
  });

  it('replaces a rejection that is not an error', async () => {
    const run = runSetupSteps(operations({ translations: failAfter(1, 'nope') }));
    const outcome = expect(run).rejects.toThrow('App initialization failed');
    await vi.advanceTimersByTimeAsync(10);
    await outcome;
  });
});

describe('watchdogMessage', () => {
  it('names what was pending', () => {
    expect(watchdogMessage(true, false, true)).toBe('Local resources initialization timed out (theme=true, fonts=false, queries=restoring)');
    expect(watchdogMessage(false, true, false)).toBe('Local resources initialization timed out (theme=false, fonts=true, queries=ready)');
  });
});
