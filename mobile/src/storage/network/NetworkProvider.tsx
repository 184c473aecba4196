import { onlineManager } from '@tanstack/react-query';
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { useLifecycle } from '@/lifecycle/Lifecycle';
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
 * Keeps the network snapshot for its subtree, mirrors the online flag into the query cache, and asks
 * for a fresh reading whenever the application returns to the foreground. Only inside `LifecycleProvider`.
 */
export function NetworkProvider({ children, service }: { children: ReactNode; service?: NetworkInformationService }) {
  const source = service ?? defaultService();
  const [snapshot, setSnapshot] = useState<NetworkSnapshot>(INITIAL_NETWORK_SNAPSHOT);
  const foreground = useLifecycle().isForeground;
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
