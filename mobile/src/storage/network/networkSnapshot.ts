/** Derived state of the network. */
export type NetworkStatus = 'unknown' | 'online' | 'offline' | 'internet-unreachable';

/** One reading of the platform's network information service. */
export interface NetworkReading {
  isConnected: boolean | null;
  isInternetReachable: boolean | null;
  connectionType: string;
  isConnectionExpensive?: boolean;
}

/** What the application knows about the network at one moment. */
export interface NetworkSnapshot {
  status: NetworkStatus;
  isOnline: boolean;
  isConnected: boolean | null;
  isInternetReachable: boolean | null;
  connectionType: string;
  isCellular: boolean;
  isConnectionExpensive: boolean;
  lastCheckedAt: number | null;
  lastOnlineAt: number | null;
  recoveryId: number;
}

/** The snapshot before the first reading. */
export const INITIAL_NETWORK_SNAPSHOT: NetworkSnapshot = Object.freeze({
  status: 'unknown',
  isOnline: false,
  isConnected: null,
  isInternetReachable: null,
  connectionType: 'unknown',
  isCellular: false,
  isConnectionExpensive: false,
  lastCheckedAt: null,
  lastOnlineAt: null,
  recoveryId: 0,
});

/** Status of a reading; an unknown reachability on a connected device counts as online. */
export function resolveNetworkStatus(reading: Pick<NetworkReading, 'isConnected' | 'isInternetReachable'>): NetworkStatus {
  if (reading.isConnected === null) return 'unknown';
  if (reading.isConnected === false) return 'offline';
  return reading.isInternetReachable === false ? 'internet-unreachable' : 'online';
}

/** The snapshot after `reading` at time `now`; a return to online from a known outage raises `recoveryId`. */
export function reduceNetworkSnapshot(previous: NetworkSnapshot, reading: NetworkReading, now: number): NetworkSnapshot {
  const status = resolveNetworkStatus(reading);
  const isOnline = status === 'online';
  const recovered = isOnline && previous.status !== 'online' && previous.status !== 'unknown';
  return {
    status,
    isOnline,
    isConnected: reading.isConnected,
    isInternetReachable: reading.isInternetReachable,
    connectionType: reading.connectionType,
    isCellular: reading.connectionType === 'cellular',
    isConnectionExpensive: reading.isConnectionExpensive ?? false,
    lastCheckedAt: now,
    lastOnlineAt: isOnline ? now : previous.lastOnlineAt,
    recoveryId: previous.recoveryId + (recovered ? 1 : 0),
  };
}
