// The newest revision of each share this device has shown. The seal proves who wrote a snapshot, not that it is
// the current one: a service that served an older sealed snapshot again would have it shown as current. A
// publisher never seals an older document over a newer one, so a snapshot's time only grows from revision to
// revision, and a reader refuses one older than what it has shown.
import { preferencesStorage, type StringStore } from '@/storage';
import type { PublicSnapshot } from '../snapshotFormat';

const SEEN_PREFIX = 'publicShares.seen.v1.';

/** The error of a snapshot older than the one this device has shown for the share. */
export const OLDER_REVISION = 'Older public snapshot';

/**
 * Checks `snapshot` of the share `token` against the newest one shown on this device and remembers it when it is
 * newer. Throws OLDER_REVISION for an older snapshot. A time that does not parse, or storage that cannot be read
 * or written, lets the snapshot through: the check guards against replay, never against reading.
 */
export async function acceptShareRevision(token: string, snapshot: PublicSnapshot, store: StringStore = preferencesStorage): Promise<void> {
  const time = Date.parse(snapshot.createdAt);
  if (Number.isNaN(time)) return;
  const key = SEEN_PREFIX + token;
  const seenText = await store.get(key).catch(() => null);
  const seen = seenText === null ? NaN : Date.parse(seenText);
  if (time < seen) throw new Error(OLDER_REVISION);
  if (!(time <= seen)) await store.set(key, new Date(time).toISOString()).catch(() => undefined);
}
