import { onlineManager } from '@tanstack/react-query';
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { createBrowserNetworkService, type NetworkInformationService } from './networkService';
import { INITIAL_NETWORK_SNAPSHOT, reduceNetworkSnapshot, type NetworkSnapshot } from './networkSnapshot';

/** What `useNetwork` returns: the current snapshot and a way to ask for a fresh reading. */
export interface NetworkState extends NetworkSnapshot {
  refresh: () => Promise<void>;
}

const NetworkContext = createContext<NetworkState | null>(null);

let sharedService: NetworkInformationService | null = null;
function defaultService(): NetworkInformationService {
  sharedService ??= createBrowserNetworkService();
  return sharedService;
}

/**
 * Whether the page is in the foreground.
 * seam: the lifecycle context of the overlay layer replaces this page-visibility reading once it exists.
 */
function usePageForeground(): boolean {
  const visible = () => typeof document === 'undefined' || document.visibilityState !== 'hidden';
  const [foreground, setForeground] = useState(visible);
  useEffect(() => {
    if (typeof document === 'undefined') return undefined;
    const update = () => setForeground(visible());
    document.addEventListener('visibilitychange', update);
    return () => document.removeEventListener('visibilitychange', update);
  }, []);
  return foreground;
}

/** Keeps the network snapshot for its subtree and mirrors the online flag into the query cache. */
export function NetworkProvider({ children, service }: { children: ReactNode; service?: NetworkInformationService }) {
  const source = service ?? defaultService();
  const [snapshot, setSnapshot] = useState<NetworkSnapshot>(INITIAL_NETWORK_SNAPSHOT);
  const foreground = usePageForeground();
  const wasForeground = useRef(foreground);

  useEffect(
    () => source.subscribe((reading) => setSnapshot((previous) => reduceNetworkSnapshot(previous, reading, Date.now()))),
    [source],
  );

  useEffect(() => {
    onlineManager.setOnline(snapshot.isOnline);
  }, [snapshot.isOnline]);

  const refresh = useCallback(async () => {
    const reading = await source.refresh();
    setSnapshot((previous) => reduceNetworkSnapshot(previous, reading, Date.now()));
  }, [source]);

  useEffect(() => {
    // Only a return to the foreground asks again, never the first mount.
    if (foreground && !wasForeground.current) void refresh().catch(() => undefined);
    wasForeground.current = foreground;
  }, [foreground, refresh]);

  const value = useMemo(() => ({ ...snapshot, refresh }), [snapshot, refresh]);
  return <NetworkContext.Provider value={value}>{children}</NetworkContext.Provider>;
}

/** The current network snapshot plus `refresh`; only inside a `NetworkProvider`. */
export function useNetwork(): NetworkState {
  const value = useContext(NetworkContext);
  if (!value) throw new Error('useNetwork must be used inside NetworkProvider');
  return value;
}
