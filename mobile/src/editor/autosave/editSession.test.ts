import fc from 'fast-check';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DocumentAutosave } from './documentAutosave';
import { COPY_RETRY_MS, EditSession, type EditSessionState } from './editSession';
import { SPACE_RETRY_MS, isRetryableLocalSaveError, localSaveResume } from './localSave';
import { RecoveryLane } from './recoveryLane';

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'], now: 0 });
});
afterEach(() => {
  vi.useRealTimers();
});

/** A save that can be held open: `hold()` makes the next saves wait until `release()`. */
function gate() {
  let open: Promise<void> = Promise.resolve();
  let release = () => undefined as void;
  return {
    hold() {
      open = new Promise<void>((resolve) => {
        release = resolve;
      });
    },
    release: () => release(),
    wait: () => open,
  };
}

function recordingSession(more: Partial<ConstructorParameters<typeof EditSession<number>>[0]> = {}) {
  const saves: { value: number; at: number }[] = [];
  const states: EditSessionState[] = [];
  const session = new EditSession<number>({
    save: async (value) => {
      saves.push({ value, at: Date.now() });
    },
    onState: (state) => states.push(state),
    ...more,
  });
  return { session, saves, states };
}

describe('edit session timing', () => {
  it.each([
    { name: 'one change is stored 600 ms later', keys: [0], stored: [600] },
    { name: 'a change 300 ms later restarts the wait', keys: [0, 300], stored: [900] },
    { name: 'the wait never passes 1000 ms after the first unsaved change', keys: [0, 500], stored: [1000] },
    { name: 'a pause longer than the wait stores twice', keys: [0, 700], stored: [600, 1300] },
  ])('$name', async ({ keys, stored }) => {
    const { session, saves } = recordingSession();
    for (const [index, at] of keys.entries()) {
      await vi.advanceTimersByTimeAsync(at - Date.now());
      session.schedule(index);
    }
    await vi.advanceTimersByTimeAsync(5000);
    expect(saves.map((save) => save.at)).toEqual(stored);
    expect(saves.at(-1)?.value).toBe(keys.length - 1);
  });

  it('stores about every second, not only after the last key, while the writer types for 5 s', async () => {
    const { session, saves } = recordingSession();
    for (let key = 0; key < 50; key += 1) {
      session.schedule(key);
      await vi.advanceTimersByTimeAsync(100);
    }
    await vi.advanceTimersByTimeAsync(2000);
    // Each save takes the newest key of its second; the last key typed (49, at 4900 ms) is stored at 5000 ms.
    expect(saves).toEqual([
      { value: 9, at: 1000 }, { value: 19, at: 2000 }, { value: 29, at: 3000 }, { value: 39, at: 4000 }, { value: 49, at: 5000 },
    ]);
  });
});

describe('edit session saving', () => {
  it('saves one value at a time, joins a running flush and ends with the newest value', async () => {
    const door = gate();
    door.hold();
    const saved: number[] = [];
    const states: EditSessionState[] = [];
    const session = new EditSession<number>({
      save: async (value) => {
        await door.wait();
        saved.push(value);
      },
      onState: (state) => states.push(state),
    });
    session.schedule(1);
    const first = session.flush();
    await vi.advanceTimersByTimeAsync(0);
    session.schedule(2);
    session.schedule(3);
    expect(session.flush()).toBe(first);
    door.release();
    await first;
    expect(saved).toEqual([1, 3]);
    expect(states).toEqual(['pending', 'saving', 'pending', 'pending', 'saving', 'saved']);
    expect(session.dirty).toBe(false);
    await expect(session.flush()).resolves.toBeUndefined();
  });

  it('keeps a failed value, reports the error and stores it at the next flush', async () => {
    let failing = true;
    const errors: unknown[] = [];
    const { session, saves, states } = recordingSession({
      save: async (value) => {
        if (failing) throw new Error('SQLITE_FULL: database or disk is full');
        saves.push({ value, at: Date.now() });
      },
      onError: (error) => errors.push(error),
    });
    session.schedule(7);
    await expect(session.flush()).rejects.toThrow('SQLITE_FULL');
    expect(states.at(-1)).toBe('error');
    expect(errors).toHaveLength(1);
    expect(session.dirty).toBe(true);
    failing = false;
    await session.flush();
    expect(saves.map((save) => save.value)).toEqual([7]);
    expect(states.at(-1)).toBe('saved');
  });

  it('refuses schedules after dispose while a running flush completes', async () => {
    const door = gate();
    door.hold();
    const { session, saves } = recordingSession({
      save: async (value) => {
        await door.wait();
        saves.push({ value, at: Date.now() });
      },
    });
    session.schedule(1);
    const running = session.flush();
    session.dispose();
    expect(() => session.schedule(2)).toThrow('EDIT_SESSION_CLOSED');
    door.release();
    await running;
    expect(saves.map((save) => save.value)).toEqual([1]);
  });
});

describe('retries of transient database failures', () => {
  it.each([
    ['SQLITE_BUSY: database is locked', true],
    ['database table is locked', true],
    ['disk I/O error (SQLITE_IOERR)', true],
    ['SQLITE_INTERRUPT: interrupted', true],
    ['SQLITE_FULL: database or disk is full (IOERR)', false],
    ['attempt to write a readonly database (SQLITE_READONLY, IOERR)', false],
    ['UNIQUE constraint failed: documents.id', false],
    ['database disk image is malformed (SQLITE_CORRUPT)', false],
    ['REMOTE_CONFLICT', false],
  ])('"%s" is retried: %s', (message, retried) => {
    expect(isRetryableLocalSaveError(new Error(message))).toBe(retried);
  });

  it('judges the error name and plain values too', () => {
    const timeout = Object.assign(new Error('no answer'), { name: 'TimeoutError' });
    expect(isRetryableLocalSaveError(timeout)).toBe(true);
    expect(isRetryableLocalSaveError('temporary failure')).toBe(true);
    expect(isRetryableLocalSaveError(undefined)).toBe(false);
  });

  it('retries a busy database after 1, 3 and 10 seconds, then gives up', async () => {
    const attempts: number[] = [];
    const errors: [unknown, string][] = [];
    const autosave = new DocumentAutosave<string>(
      async () => {
        attempts.push(Date.now());
        throw new Error('SQLITE_BUSY: database is locked');
      },
      (error, id) => errors.push([error, id]),
    );
    autosave.schedule('doc-1', 'text');
    await vi.advanceTimersByTimeAsync(20_000);
    expect(attempts).toEqual([600, 1600, 4600, 14_600]);
    expect(errors).toEqual([[new Error('SQLITE_BUSY: database is locked'), 'doc-1']]);
  });

  it('stores after a passing lock, and tries a full disk again every 2 s on its own until space returns', async () => {
    const attempts: [string, number][] = [];
    let busy = 2;
    let full = true;
    const autosave = new DocumentAutosave<string>(async (id) => {
      attempts.push([id, Date.now()]);
      if (id === 'full' && full) throw new Error('SQLITE_FULL: database or disk is full (IOERR)');
      if (id === 'busy' && busy-- > 0) throw new Error('database is locked');
    });
    autosave.schedule('busy', 'a');
    autosave.schedule('full', 'b');
    await vi.advanceTimersByTimeAsync(5_000);
    // A full disk is no passing lock: no quick retries, but a try every SPACE_RETRY_MS with nothing typed.
    expect(attempts).toEqual([['busy', 600], ['full', 600], ['busy', 1600], ['full', 2600], ['busy', 4600], ['full', 4600]]);
    full = false;
    await vi.advanceTimersByTimeAsync(20_000);
    expect(attempts.filter(([id]) => id === 'full').map(([, at]) => at)).toEqual([600, 2600, 4600, 6600]);
    await expect(autosave.flush('full')).resolves.toBeUndefined();
    await expect(autosave.flush('never')).resolves.toBeUndefined();
  });

  it('tries again on its own only after failures that pass without the writer, and a change takes its own timer', async () => {
    const cases = [
      { failure: 'SQLITE_FULL: database or disk is full', resumed: true },
      { failure: 'UNIQUE constraint failed: documents.id', resumed: false },
      { failure: 'REMOTE_CONFLICT', resumed: false },
    ];
    for (const { failure, resumed } of cases) {
      let failing = true;
      const { session, saves } = recordingSession({
        save: async (value) => {
          if (failing) throw new Error(failure);
          saves.push({ value, at: Date.now() });
        },
        resumeAfter: localSaveResume,
      });
      const start = Date.now();
      session.schedule(1);
      await vi.advanceTimersByTimeAsync(1000);
      failing = false;
      await vi.advanceTimersByTimeAsync(SPACE_RETRY_MS);
      expect(saves.map((save) => save.at - start), failure).toEqual(resumed ? [600 + SPACE_RETRY_MS] : []);
      expect(session.dirty, failure).toBe(!resumed);
    }
    // A key typed while the retry waits saves on the key's own timing, with the newest value.
    let full = true;
    const { session, saves } = recordingSession({
      save: async (value) => {
        if (full) throw new Error('database or disk is full');
        saves.push({ value, at: Date.now() });
      },
      resumeAfter: localSaveResume,
    });
    const start = Date.now();
    session.schedule(1);
    await vi.advanceTimersByTimeAsync(1000);
    full = false;
    session.schedule(2);
    await vi.advanceTimersByTimeAsync(5000);
    expect(saves.map((save) => [save.value, save.at - start])).toEqual([[2, 1600]]);
  });
});

describe('recovery copies', () => {
  function recoveryLog(failWrites = false) {
    const log: string[] = [];
    return {
      log,
      port: {
        write: async (value: number) => {
          log.push(`write ${value}`);
          if (failWrites) throw new Error('recovery store unavailable');
        },
        clear: async (value: number) => {
          log.push(`clear ${value}`);
        },
      },
    };
  }

  it('keeps a copy while a value is unsaved and drops it once the newest value is stored', async () => {
    const recovery = recoveryLog();
    let failing = false;
    const { session } = recordingSession({
      recovery: recovery.port,
      save: async () => {
        if (failing) throw new Error('SQLITE_FULL');
      },
    });
    session.schedule(1);
    await session.flush();
    failing = true;
    session.schedule(2);
    await expect(session.flush()).rejects.toThrow('SQLITE_FULL');
    failing = false;
    session.schedule(3);
    await session.flush();
    await vi.advanceTimersByTimeAsync(0);
    expect(recovery.log).toEqual(['write 1', 'clear 1', 'write 2', 'write 3', 'clear 3']);
  });

  it('ends a flush only once the copy of what it stored is dropped, so a window closed right after leaves none', async () => {
    const door = gate();
    door.hold();
    const copies = new Set<number>();
    const { session } = recordingSession({
      recovery: {
        write: (value: number) => void copies.add(value),
        clear: async (value: number) => {
          await door.wait();
          copies.delete(value);
        },
      },
    });
    session.schedule(1);
    let flushed = false;
    const flush = session.flush().then(() => {
      flushed = true;
    });
    await vi.advanceTimersByTimeAsync(0);
    expect(flushed).toBe(false);
    door.release();
    await flush;
    expect(copies.size).toBe(0);
  });

  it('writes the copy of a burst of edits once with the newest value', async () => {
    const door = gate();
    door.hold();
    const written: number[] = [];
    const lane = new RecoveryLane<number>({
      write: async (value) => {
        await door.wait();
        written.push(value);
      },
      clear: () => undefined,
    });
    const completions = [1, 2, 3, 4].map((value) => lane.enqueue('write', value));
    expect(completions[2]).toBe(completions[1]);
    expect(completions[3]).toBe(completions[1]);
    door.release();
    await Promise.all(completions);
    expect(written).toEqual([1, 4]);
  });

  it('writes the copy of a new value while a long save runs, and never lets an older copy replace a newer one', async () => {
    const door = gate();
    const written: number[] = [];
    const { session } = recordingSession({
      recovery: { write: (value: number) => void written.push(value), clear: () => undefined },
      save: () => door.wait(),
    });
    door.hold();
    session.schedule(1);
    let saved = false;
    const flush = session.flush().then(() => {
      saved = true;
    });
    await vi.advanceTimersByTimeAsync(0);
    session.schedule(2);
    await vi.advanceTimersByTimeAsync(0);
    // Value 1's save is still held open: value 2's copy did not wait for it.
    expect(saved).toBe(false);
    expect(written).toEqual([1, 2]);
    door.release();
    await flush;
  });

  it('tells a lost copy at once while its edits are unsaved, keeps the value and writes it again until it lands', async () => {
    const errors: string[] = [];
    let full = true;
    const log: string[] = [];
    const { session } = recordingSession({
      recovery: {
        write: async (value: number) => {
          log.push(`write ${value} at ${Date.now()}`);
          if (full) throw new Error('database or disk is full');
        },
        clear: () => undefined,
      },
      onError: (error) => errors.push((error as Error).message),
      save: async () => {
        if (full) throw new Error('SQLITE_FULL');
      },
    });
    session.schedule(1);
    await vi.advanceTimersByTimeAsync(0);
    // Told before any save ran.
    expect(errors).toEqual(['database or disk is full']);
    await vi.advanceTimersByTimeAsync(600);
    expect(errors).toEqual(['database or disk is full', 'SQLITE_FULL']);
    // The unsaved value is written again while the disk stays full, then once there is space.
    await vi.advanceTimersByTimeAsync(2 * COPY_RETRY_MS);
    full = false;
    await vi.advanceTimersByTimeAsync(COPY_RETRY_MS);
    expect(log).toEqual(['write 1 at 0', `write 1 at ${COPY_RETRY_MS}`, `write 1 at ${2 * COPY_RETRY_MS}`, `write 1 at ${3 * COPY_RETRY_MS}`]);
    await vi.advanceTimersByTimeAsync(10 * COPY_RETRY_MS);
    expect(log).toHaveLength(4);
    // A copy lost after its value was stored, or behind a newer value, is not told.
    await session.flush();
    errors.length = 0;
    full = true;
    session.schedule(2);
    session.schedule(3);
    await vi.advanceTimersByTimeAsync(0);
    expect(errors).toEqual(['database or disk is full']);
  });
});

describe('edit session under any order of edits, flushes and failures', () => {
  type Step = { kind: 'edit' } | { kind: 'wait'; ms: number } | { kind: 'flush' } | { kind: 'fail' };
  const step: fc.Arbitrary<Step> = fc.oneof(
    fc.constant<Step>({ kind: 'edit' }),
    fc.oneof(fc.integer({ min: 0, max: 60 }), fc.integer({ min: 0, max: 1500 })).map<Step>((ms) => ({ kind: 'wait', ms })),
    fc.constant<Step>({ kind: 'flush' }),
    fc.constant<Step>({ kind: 'fail' }),
  );

  it('never stores an older value after a newer one, keeps a copy of every unsaved value and ends clean', async () => {
    await fc.assert(
      fc.asyncProperty(fc.array(step, { maxLength: 40 }), async (steps) => {
        const stored: number[] = [];
        // The copy as the journal holds it: the newest value written, never replaced by an older one.
        let copy: number | null = null;
        let failNext = false;
        let edits = 0;
        const session = new EditSession<number>({
          // Each save takes 50 ms, so edits and flushes arrive while one runs.
          save: async (value) => {
            // The copy never holds less than what is about to be saved.
            expect(copy).not.toBeNull();
            expect(copy!).toBeGreaterThanOrEqual(value);
            await new Promise((resolve) => setTimeout(resolve, 50));
            if (failNext) {
              failNext = false;
              throw new Error('SQLITE_FULL');
            }
            stored.push(value);
          },
          recovery: {
            write: async (value, revision) => {
              await new Promise((resolve) => setTimeout(resolve, 5));
              expect(revision).toBe(value);
              if (copy === null || copy < revision) copy = value;
            },
            clear: (_value, through) => {
              if (copy !== null && copy <= through) copy = null;
            },
          },
        });
        for (const next of steps) {
          if (next.kind === 'edit') session.schedule(++edits);
          if (next.kind === 'wait') await vi.advanceTimersByTimeAsync(next.ms);
          if (next.kind === 'flush') session.flush().catch(() => undefined);
          if (next.kind === 'fail') failNext = true;
          await vi.advanceTimersByTimeAsync(10);
          if (session.dirty) expect(copy).toBe(edits);
        }
        failNext = false;
        const last = session.flush();
        await vi.advanceTimersByTimeAsync(200);
        await last.catch(() => session.flush());
        await vi.advanceTimersByTimeAsync(200);
        expect(stored).toEqual([...stored].sort((a, b) => a - b));
        expect(new Set(stored).size).toBe(stored.length);
        if (edits > 0) expect(stored.at(-1)).toBe(edits);
        expect(copy).toBeNull();
      }),
      { numRuns: 150 },
    );
  });
});
