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

  // A hold switched on and off by the test, as the database's upgrade state is.
  function manualHold() {
    let active = false;
    const listeners = new Set<() => void>();
    return {
      hold: { active: () => active, subscribe: (listener: () => void) => (listeners.add(listener), () => listeners.delete(listener)) },
      set(value: boolean) { active = value; listeners.forEach((listener) => listener()); },
      listening: () => listeners.size,
    };
  }

  it('lets a database upgrade far past 8 s finish, and gives what follows it a fresh limit', async () => {
    const upgrade = manualHold();
    const run = runSetupSteps(operations({ database: after(60_000) }), 8000, upgrade.hold);
    let settled = false;
    run.then(() => { settled = true; }, () => { settled = true; });
    await vi.advanceTimersByTimeAsync(1000);
    upgrade.set(true);
    await vi.advanceTimersByTimeAsync(55_000);
    expect(settled).toBe(false);
    upgrade.set(false);
    await vi.advanceTimersByTimeAsync(4100);
    await expect(run).resolves.toBeUndefined();
    expect(upgrade.listening()).toBe(0);
  });

  it('still times the database step out 8 s after an upgrade ended', async () => {
    const upgrade = manualHold();
    const run = runSetupSteps(operations({ database: after(60_000) }), 8000, upgrade.hold);
    const outcome = expect(run).rejects.toThrow('local database initialization timed out');
    upgrade.set(true);
    await vi.advanceTimersByTimeAsync(20_000);
    upgrade.set(false);
    await vi.advanceTimersByTimeAsync(7900);
    let settled = false;
    run.then(() => { settled = true; }, () => { settled = true; });
    await vi.advanceTimersByTimeAsync(0);
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(200);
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
