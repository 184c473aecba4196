import { describe, expect, it, vi } from 'vitest';
import { createResourceDiagnostics, diagnosticSubscription, diagnosticTask, diagnosticTimeout, resourceDiagnostics } from './resourceDiagnostics';

describe('resource diagnostics', () => {
  it('counts acquisitions, peaks and releases, a double release counting once', async () => {
    const sink = vi.fn();
    const diagnostics = createResourceDiagnostics(true, sink);
    const first = diagnostics.acquire('task', 'sync');
    const second = diagnostics.acquire('task', 'sync');
    first();
    first();
    expect(diagnostics.snapshot()['task:sync']).toEqual({ active: 1, acquired: 2, released: 1, peak: 2 });
    second();
    await diagnosticTask('load', async () => 1, diagnostics);
    const unsubscribe = vi.fn();
    const stop = diagnosticSubscription('feed', () => unsubscribe, diagnostics);
    stop();
    stop();
    expect(unsubscribe).toHaveBeenCalledTimes(1);
    diagnosticTimeout('tick', () => {}, 10_000, diagnostics)();
    expect(sink.mock.calls.map(([record]) => record.event)).toEqual([
      'acquire:task:sync', 'acquire:task:sync', 'release:task:sync', 'release:task:sync', 'acquire:task:load',
      'release:task:load', 'acquire:subscription:feed', 'release:subscription:feed', 'acquire:timer:tick', 'release:timer:tick',
    ]);
    expect(sink.mock.calls.map(([record]) => record.sequence)).toEqual([1, 2, 3, 4, 5, 6, 7, 8, 9, 10]);
  });

  it('does nothing but the wrapped work while disabled (the shared instance)', async () => {
    expect(resourceDiagnostics.enabled).toBe(false);
    const info = vi.spyOn(console, 'info').mockImplementation(() => {});
    expect(await diagnosticTask('work', () => 7)).toBe(7);
    resourceDiagnostics.report('anything');
    expect(resourceDiagnostics.snapshot()).toEqual({});
    expect(info).not.toHaveBeenCalled();
    info.mockRestore();
  });
});
