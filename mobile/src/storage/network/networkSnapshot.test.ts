import { describe, expect, it } from 'vitest';
import { INITIAL_NETWORK_SNAPSHOT, reduceNetworkSnapshot, type NetworkReading, type NetworkSnapshot } from './networkSnapshot';

const reading = (isConnected: boolean | null, isInternetReachable: boolean | null, connectionType = 'wifi'): NetworkReading =>
  ({ isConnected, isInternetReachable, connectionType });

function replay(readings: NetworkReading[]): NetworkSnapshot[] {
  const out: NetworkSnapshot[] = [];
  readings.reduce<NetworkSnapshot>((previous, next, index) => {
    const snapshot = reduceNetworkSnapshot(previous, next, 1000 * (index + 1));
    out.push(snapshot);
    return snapshot;
  }, INITIAL_NETWORK_SNAPSHOT);
  return out;
}

describe('network snapshot', () => {
  it.each([
    ['unreachable, then reachable recovers once', [reading(true, false), reading(true, true)], ['internet-unreachable', 'online'], 1],
    ['offline, then unknown reachability counts as online and recovers', [reading(false, false), reading(true, null)], ['offline', 'online'], 1],
    ['unknown, then online is no recovery', [reading(null, null), reading(true, true)], ['unknown', 'online'], 0],
    ['online stays online without recovery', [reading(true, true), reading(true, true)], ['online', 'online'], 0],
    ['two outages recover twice', [reading(true, true), reading(false, null), reading(true, true), reading(true, false), reading(true, true)],
      ['online', 'offline', 'online', 'internet-unreachable', 'online'], 2],
  ])('%s', (_name, readings, statuses, recoveries) => {
    const snapshots = replay(readings);
    expect(snapshots.map((s) => s.status)).toEqual(statuses);
    expect(snapshots.at(-1)?.recoveryId).toBe(recoveries);
  });

  it('stamps times and derives the flags', () => {
    const [online, offline] = replay([{ ...reading(true, true, 'cellular'), isConnectionExpensive: true }, reading(false, false, 'none')]);
    expect(online).toMatchObject({ isOnline: true, isCellular: true, isConnectionExpensive: true, lastCheckedAt: 1000, lastOnlineAt: 1000 });
    expect(offline).toMatchObject({ isOnline: false, isCellular: false, isConnectionExpensive: false, lastCheckedAt: 2000, lastOnlineAt: 1000 });
  });
});
