import { type PreferencesPayload, mergePreferences } from '@/preferences';
import { isRecord } from '@/records/checks';
import { PREFERENCES_ENTITY_ID, type SyncEntity } from './syncEntity';
import { derivedUuid, preferencesContentHash } from './syncHashes';

const preferencesOf = (entity: SyncEntity): PreferencesPayload =>
  (isRecord(entity.payload) ? entity.payload : {}) as PreferencesPayload;

/**
 * The merge of two preferences records A (local or canonical) and B: B's envelope under the id
 * "user-preferences" with the merged payload, a change id and device derived from its sorted-key hash,
 * and a revision above both.
 */
export async function mergePreferencesRecords(a: SyncEntity, b: SyncEntity): Promise<SyncEntity> {
  const payload = mergePreferences(preferencesOf(a), preferencesOf(b), a.changeId, b.changeId);
  const hash = await preferencesContentHash(payload);
  return {
    ...b,
    entityId: PREFERENCES_ENTITY_ID,
    payload,
    contentHash: hash,
    changeId: await derivedUuid(`preferences:${hash}`),
    deviceId: `merge:${hash}`,
    revision: Math.max(a.revision, b.revision) + 1,
  };
}
