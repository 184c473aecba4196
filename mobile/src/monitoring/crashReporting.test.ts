import { describe, expect, it, vi } from 'vitest';
import { createCrashReporter, initializeSentry, type CrashReportClient } from './crashReporting';
import { operationalFailure } from './operationalFailure';

const failure = (fields: Record<string, unknown>, type: ErrorConstructor = Error) =>
  Object.assign(new type(String(fields.message ?? 'failed')), fields);

describe('operationalFailure', () => {
  it.each([
    ['a 404 from the backend', 'sync', failure({ status: 404 }), undefined],
    ['a 401', 'sync', failure({ status: 401 }), undefined],
    ['a cancelled request', 'sync', Object.assign(new Error('aborted'), { name: 'AbortError' }), undefined],
    ['an expected code', 'sync', failure({ code: 'rate-limited' }), undefined],
    ['an expected message', 'storage', failure({ message: 'quota-exceeded' }), undefined],
    ['an offline fetch failure', 'sync', new TypeError('Failed to fetch'), undefined],
    ['a 408', 'sync', failure({ status: 408 }), { area: 'sync', operation: 'op', code: 'unexpected_failure', httpStatus: 408 }],
    ['a 500 with a known code', 'sync', failure({ status: 500, code: 'INTERNAL_ERROR' }), { area: 'sync', operation: 'op', code: 'INTERNAL_ERROR', httpStatus: 500 }],
    ['a zero status', 'sync', failure({ status: 0 }), { area: 'sync', operation: 'op', code: 'unexpected_failure' }],
    ['a fetch type error in storage', 'storage', new TypeError('Failed to fetch'), { area: 'storage', operation: 'op', code: 'unexpected_failure' }],
    ['a locked database in the cause', 'storage', failure({ message: 'save failed', cause: new Error('database is locked') }), { area: 'storage', operation: 'op', code: 'SQLITE_BUSY' }],
    ['a full disk', 'storage', failure({ message: 'Disk is full' }), { area: 'storage', operation: 'op', code: 'SQLITE_FULL' }],
    ['a malformed database', 'storage', failure({ message: 'database disk image is malformed' }), { area: 'storage', operation: 'op', code: 'SQLITE_CORRUPT' }],
    ['a constraint', 'storage', failure({ message: 'SQLITE_CONSTRAINT: UNIQUE failed' }), { area: 'storage', operation: 'op', code: 'SQLITE_CONSTRAINT' }],
    ['an SQLite message outside storage', 'sync', failure({ message: 'database is locked' }), { area: 'sync', operation: 'op', code: 'unexpected_failure' }],
  ])('%s', (_name, area, error, expected) => {
    expect(operationalFailure(area, 'op', error)).toEqual(expected);
  });
});

function reporter(overrides: { enabled?: boolean; now?: () => number } = {}) {
  const client: CrashReportClient = { init: vi.fn(), captureException: vi.fn() };
  const instance = createCrashReporter({
    enabled: overrides.enabled ?? true, dsn: 'https://key@reports.example/1', release: 'tavrin@1.1.1',
    platform: 'macos', client, now: overrides.now ?? (() => 0),
  });
  return { instance, client };
}

describe('crash reporting', () => {
  it('is off in this build: nothing is initialised or contacted', () => {
    expect(initializeSentry()).toBe(false);
    const { instance, client } = reporter({ enabled: false });
    expect(instance.initializeSentry()).toBe(false);
    instance.captureOperationalFailure('storage', 'saveDocument', new Error('boom'));
    instance.captureFatalRenderError(new Error('render'));
    expect(client.init).not.toHaveBeenCalled();
    expect(client.captureException).not.toHaveBeenCalled();
  });

  it('reports the same failure once within 60 s, with its tags and grouping', () => {
    let now = 0;
    const { instance, client } = reporter({ now: () => now });
    instance.initializeSentry();
    const busy = failure({ message: 'save failed', status: 503, cause: new Error('database is locked') });
    instance.captureOperationalFailure('storage', 'saveDocument', busy);
    now = 59_999;
    instance.captureOperationalFailure('storage', 'saveDocument', busy);
    now = 60_000;
    instance.captureOperationalFailure('storage', 'saveDocument', busy);
    expect(client.captureException).toHaveBeenCalledTimes(2);
    const [error, context] = vi.mocked(client.captureException).mock.calls[0];
    expect(error.message).toBe('storage.saveDocument: SQLITE_BUSY');
    expect(context).toEqual({
      tags: { 'error.source': 'storage', operation: 'saveDocument', 'error.code': 'SQLITE_BUSY', platform: 'macos', 'http.status': '503' },
      fingerprint: ['storage', 'saveDocument', 'SQLITE_BUSY'],
    });
  });

  it('forgets all remembered failures when 100 are held', () => {
    const { instance, client } = reporter();
    instance.initializeSentry();
    for (let index = 0; index < 100; index += 1) instance.captureOperationalFailure('sync', `op${index}`, new Error('x'));
    instance.captureOperationalFailure('sync', 'op0', new Error('x'));
    expect(client.captureException).toHaveBeenCalledTimes(100);
    // A new key finds the memory full and clears it, so op0 counts as new again.
    instance.captureOperationalFailure('sync', 'op100', new Error('x'));
    instance.captureOperationalFailure('sync', 'op0', new Error('x'));
    expect(client.captureException).toHaveBeenCalledTimes(102);
  });

  it('sends only the listed sources and never throws', () => {
    const { instance, client } = reporter();
    instance.initializeSentry();
    instance.captureOperationalFailure('preferences', 'save', new Error('x'));
    instance.captureOtaFailure('not an error', 'check');
    expect(vi.mocked(client.captureException).mock.calls.map(([error, context]) => [error.message, context.tags['error.source']]))
      .toEqual([['Unknown OTA update failure', 'ota-update']]);
    vi.mocked(client.captureException).mockImplementation(() => { throw new Error('client down'); });
    expect(() => instance.captureAppInitializationFailure(new Error('x'))).not.toThrow();
  });
});
