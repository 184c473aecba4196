import type { NetworkReading } from './networkSnapshot';

/** The platform's network information service as the provider sees it. */
export interface NetworkInformationService {
  /** Calls `listener` with every new reading; returns the unsubscribe function. */
  subscribe(listener: (reading: NetworkReading) => void): () => void;
  /** Probes now and resolves with a fresh reading (also sent to subscribers). */
  refresh(): Promise<NetworkReading>;
}

/** How the browser service probes reachability. */
export interface ProbeSettings {
  url: string;
  timeoutMs: number;
  reachableIntervalMs: number;
  unreachableIntervalMs: number;
}

/** The defaults: HEAD the page's own root, 15 s per probe, again after 60 s when reachable, 5 s otherwise. */
export const DEFAULT_PROBE_SETTINGS: ProbeSettings = {
  url: '/',
  timeoutMs: 15_000,
  reachableIntervalMs: 60_000,
  unreachableIntervalMs: 5_000,
};

interface ConnectionInfo {
  type?: string;
  effectiveType?: string;
  saveData?: boolean;
}

function connectionInfo(): ConnectionInfo | undefined {
  return (globalThis.navigator as { connection?: ConnectionInfo } | undefined)?.connection;
}

async function probe(settings: ProbeSettings, fetchImpl: typeof fetch): Promise<boolean> {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), settings.timeoutMs);
  try {
    const response = await fetchImpl(settings.url, { method: 'HEAD', cache: 'no-store', signal: controller.signal });
    return response.status === 200;
  } catch {
    return false;
  } finally {
    clearTimeout(timer);
  }
}

/**
 * The browser's network information: the online state of the page plus a reachability probe that
 * repeats while anyone listens.
 */
export function createBrowserNetworkService(
  settings: ProbeSettings = DEFAULT_PROBE_SETTINGS,
  fetchImpl: typeof fetch = (input, init) => globalThis.fetch(input, init),
): NetworkInformationService {
  const listeners = new Set<(reading: NetworkReading) => void>();
  let timer: ReturnType<typeof setTimeout> | undefined;
  let generation = 0;

  const read = async (): Promise<NetworkReading> => {
    const connected = globalThis.navigator?.onLine ?? true;
    const info = connectionInfo();
    const connectionType = connected ? (info?.type ?? 'unknown') : 'none';
    const reachable = connected ? await probe(settings, fetchImpl) : false;
    return { isConnected: connected, isInternetReachable: reachable, connectionType, isConnectionExpensive: info?.saveData ?? false };
  };

  const cycle = async (): Promise<NetworkReading> => {
    const mine = ++generation;
    clearTimeout(timer);
    const reading = await read();
    // A newer cycle (an online/offline event or a refresh) supersedes this one.
    if (mine !== generation) return reading;
    for (const listener of listeners) listener(reading);
    if (listeners.size > 0) {
      const delay = reading.isInternetReachable ? settings.reachableIntervalMs : settings.unreachableIntervalMs;
      timer = setTimeout(() => void cycle(), delay);
    }
    return reading;
  };

  const onChange = () => void cycle();

  return {
    subscribe(listener) {
      listeners.add(listener);
      if (listeners.size === 1) {
        globalThis.addEventListener?.('online', onChange);
        globalThis.addEventListener?.('offline', onChange);
        void cycle();
      }
      return () => {
        if (!listeners.delete(listener) || listeners.size > 0) return;
        globalThis.removeEventListener?.('online', onChange);
        globalThis.removeEventListener?.('offline', onChange);
        clearTimeout(timer);
        generation += 1;
      };
    },
    refresh: cycle,
  };
}
