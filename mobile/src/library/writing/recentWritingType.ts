import { getStoredIdentity } from '@/identity';
import { availableWritingType, type WritingTypeId } from '@/formats';
import { preferencesStorage } from '@/storage/stores';

const RECENT_PREFIX = 'writing-type.recent.';

/** The type chosen last on this identity while it is still available; nothing without an identity or on any failure. */
export async function readRecentWritingType(): Promise<WritingTypeId | undefined> {
  try {
    const identity = await getStoredIdentity();
    if (!identity) return undefined;
    const stored = await preferencesStorage.get(RECENT_PREFIX + identity.id);
    return stored === null ? undefined : availableWritingType(JSON.parse(stored));
  } catch {
    return undefined;
  }
}

/** Remembers `typeId` for this identity; nothing without one, and a failure is ignored. */
export async function rememberWritingType(typeId: WritingTypeId): Promise<void> {
  try {
    const identity = await getStoredIdentity();
    if (identity) await preferencesStorage.set(RECENT_PREFIX + identity.id, JSON.stringify(typeId));
  } catch {
    // Remembering is a convenience; the flow goes on.
  }
}
