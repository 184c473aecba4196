import { describe, expect, it } from 'vitest';
import { SyncError, assertCompatibleSchema } from './errors';

describe('assertCompatibleSchema', () => {
  it.each<[unknown, number, string | undefined]>([
    [1, 1, undefined],
    [2, 2, undefined],
    [0, 2, 'corrupt-remote-data'],
    [1.5, 2, 'corrupt-remote-data'],
    ['1', 2, 'corrupt-remote-data'],
    [2, 1, 'unsupported-version'],
    [3, 2, 'unsupported-version'],
  ])('schema version %j against %i', (schemaVersion, highest, code) => {
    const run = () => assertCompatibleSchema({ schemaVersion }, highest);
    if (code === undefined) {
      expect(run).not.toThrow();
      return;
    }
    expect(run).toThrow(SyncError);
    expect(run).toThrow(
      expect.objectContaining({
        code,
        message:
          code === 'corrupt-remote-data'
            ? 'Invalid synchronization schema version'
            : 'Synchronization data requires a newer application version',
      }),
    );
  });
});

it('a sync error carries its name, code, wait and cause', () => {
  const cause = new Error('socket closed');
  const error = new SyncError('rate-limited', 'Slow down', 1500, cause);
  expect(error).toBeInstanceOf(Error);
  expect(error).toMatchObject({ name: 'SyncError', code: 'rate-limited', message: 'Slow down', retryAfterMs: 1500, cause });
  expect('retryAfterMs' in new SyncError('conflict', 'x')).toBe(false);
});
