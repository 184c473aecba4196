import { afterEach, describe, expect, it, vi } from 'vitest';
import { createBrowserNetworkService, DEFAULT_PROBE_SETTINGS } from './networkService';
import type { NetworkReading } from './networkSnapshot';

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('browser network service', () => {
  it('probes the page root with HEAD, again after 60 s when reachable and 5 s when not', async () => {
    vi.useFakeTimers();
    vi.stubGlobal('navigator', { onLine: true });
    const statuses = [200, 503, 200];
    const fetchMock = vi.fn(async (_url: RequestInfo | URL, _init?: RequestInit) => new Response(null, { status: statuses.shift() ?? 200 }));
    const service = createBrowserNetworkService(DEFAULT_PROBE_SETTINGS, fetchMock as typeof fetch);
    const readings: NetworkReading[] = [];
    const stop = service.subscribe((reading) => readings.push(reading));
    await vi.advanceTimersByTimeAsync(0);
    expect(fetchMock.mock.calls[0]).toEqual(['/', expect.objectContaining({ method: 'HEAD' })]);
    expect(readings.map((r) => r.isInternetReachable)).toEqual([true]);
    await vi.advanceTimersByTimeAsync(59_999);
    expect(readings).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(readings.map((r) => r.isInternetReachable)).toEqual([true, false]);
    await vi.advanceTimersByTimeAsync(5_000);
    expect(readings.map((r) => r.isInternetReachable)).toEqual([true, false, true]);
    stop();
    await vi.advanceTimersByTimeAsync(120_000);
    expect(readings).toHaveLength(3);
  });

  it('gives up a probe after 15 s and reads an offline page without probing', async () => {
    vi.useFakeTimers();
    vi.stubGlobal('navigator', { onLine: true });
    const hanging = vi.fn((_url: RequestInfo | URL, init?: RequestInit) => new Promise<Response>((_resolve, reject) => {
      init?.signal?.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError')));
    }));
    const service = createBrowserNetworkService(DEFAULT_PROBE_SETTINGS, hanging as typeof fetch);
    const pending = service.refresh();
    await vi.advanceTimersByTimeAsync(15_000);
    expect(await pending).toMatchObject({ isConnected: true, isInternetReachable: false });
    vi.stubGlobal('navigator', { onLine: false });
    expect(await service.refresh()).toEqual({ isConnected: false, isInternetReachable: false, connectionType: 'none', isConnectionExpensive: false });
    expect(hanging).toHaveBeenCalledTimes(1);
  });
});
