import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, useSyncExternalStore, type ReactNode } from 'react';
import { useLifecycle } from '@/overlay';
import { useNetwork } from '@/storage';
import type { CloudSyncService } from '../registry/CloudSyncService';
import type { SyncRuntime } from '../registry/syncRuntime';
import { APP_SYNC_SCHEDULE, REMOTE_POLL_INTERVAL_MS, type SyncScheduleConfig } from '../SyncScheduler';
import type { SyncContextValue } from './syncContextTypes';
import { SyncSession } from './SyncSession';

/** The write notifications of the local content store. */
export interface LocalChangeFeed {
  subscribe(listener: () => void): () => void;
}

const SyncContext = createContext<{ session: SyncSession; value: SyncContextValue } | null>(null);

// Automatic triggers: foreground return, network return, the poll, the cloud's announcements.
function useSyncTriggers(session: SyncSession, connected: boolean, available: boolean, generation: number): void {
  const { isForeground } = useLifecycle();
  const { isOnline, recoveryId } = useNetwork();
  const wasForeground = useRef(isForeground);

  useEffect(() => {
    if (available && isOnline && recoveryId !== 0) session.requestSync('network-restored');
  }, [session, available, isOnline, recoveryId, generation]);

  useEffect(() => {
    if (available && isForeground && !wasForeground.current) session.requestSync('foreground');
    wasForeground.current = isForeground;
  }, [session, available, isForeground]);

  useEffect(() => {
    if (!available || !isForeground || !isOnline || !connected) return undefined;
    session.requestSync('foreground');
    const timer = setInterval(() => session.requestSync('foreground'), REMOTE_POLL_INTERVAL_MS);
    return () => clearInterval(timer);
  }, [session, available, isForeground, isOnline, connected, generation]);

  useEffect(() => {
    const backend = session.activeBackend();
    if (!available || !connected || backend?.subscribeToRemoteChanges === undefined) return undefined;
    let ended = false;
    let stop: (() => void) | undefined;
    backend.subscribeToRemoteChanges(() => session.requestSync('foreground')).then(
      (unsubscribe) => (ended ? unsubscribe() : (stop = unsubscribe)),
      // A cloud that cannot announce its changes is caught by the foreground poll instead.
      () => undefined,
    );
    return () => {
      ended = true;
      stop?.();
    };
  }, [session, available, connected, generation]);
}

/**
 * Puts cloud sync at the disposal of every screen: the active backend, its mirrored snapshot, automatic
 * sync and the screen operations. Works with no cloud connected: the library is then local.
 */
export function SyncProvider({ service, runtime, localChanges, automaticSyncEnabled = true, schedule = APP_SYNC_SCHEDULE, upkeep, children }: {
  service: CloudSyncService;
  runtime: SyncRuntime;
  localChanges: LocalChangeFeed;
  automaticSyncEnabled?: boolean;
  schedule?: SyncScheduleConfig;
  /** Resolves once the launch's writes to the library may run; at once by default. */
  upkeep?: () => Promise<void>;
  children: ReactNode;
}) {
  const [session] = useState(() => new SyncSession(service, runtime, schedule, undefined, upkeep));
  const subscribe = useCallback((listener: () => void) => session.subscribe(listener), [session]);
  const state = useSyncExternalStore(subscribe, () => session.getState());
  const { isOnline } = useNetwork();
  const { isForeground } = useLifecycle();

  useEffect(() => {
    void session.start();
    return () => session.dispose();
  }, [session]);
  useEffect(() => session.setOnline(isOnline), [session, isOnline]);
  useEffect(() => session.setAutomaticSyncEnabled(automaticSyncEnabled), [session, automaticSyncEnabled]);
  useEffect(() => localChanges.subscribe(() => session.noteLocalWrite()), [session, localChanges]);

  const connected = state.connection.kind === 'connected';
  useSyncTriggers(session, connected, state.availability.available, session.schedulerGeneration);

  const synced = state.status.kind === 'idle' && state.status.lastSyncedAt !== undefined;
  useEffect(() => {
    if (isForeground && connected && synced) void session.cleanupAttachments();
  }, [session, isForeground, connected, synced]);

  const value = useMemo<SyncContextValue>(() => ({
    ...state,
    selectProvider: (kind) => session.selectProvider(kind),
    connect: (options) => session.connect(options),
    connectForRecovery: (kind) => session.connectForRecovery(kind),
    disconnect: () => session.disconnect(),
    syncNow: () => session.syncNow(),
    refreshConnectedContent: () => session.refreshConnectedContent(),
    checkRemoteChanges: () => session.checkRemoteChanges(),
    getRecoveryStore: () => session.getRecoveryStore(),
    downloadAttachments: (hashes) => session.downloadAttachments(hashes),
    listBackups: () => session.listBackups(),
    restoreBackup: (id) => session.restoreBackup(id),
  }), [session, state]);
  const context = useMemo(() => ({ session, value }), [session, value]);
  return <SyncContext.Provider value={context}>{children}</SyncContext.Provider>;
}

/** The sync context of the surrounding `SyncProvider`. */
export function useSync(): SyncContextValue {
  const context = useContext(SyncContext);
  if (context === null) throw new Error('useSync must be used inside SyncProvider');
  return context.value;
}

/** How often sync has brought changes from elsewhere; 0 for a screen shown where no sync runs. */
export function useRemoteContentRevision(): number {
  return useContext(SyncContext)?.value.remoteContentRevision ?? 0;
}

/** The session behind the surrounding `SyncProvider`, for hooks of this module. */
export function useSyncSession(): SyncSession {
  const context = useContext(SyncContext);
  if (context === null) throw new Error('useSync must be used inside SyncProvider');
  return context.session;
}
