import { describe, expect, it } from 'vitest';
import { PREFERENCES_ENTITY_ID, SYNC_KINDS, readSyncRecord } from '@/sync/store';
import { DEVICE, REPLICA, useContentFixture } from './testing';

const fixture = useContentFixture();

async function storedRecord() {
  return fixture().database.withExclusiveTransactionAsync((t) => readSyncRecord(t, REPLICA, PREFERENCES_ENTITY_ID));
}

describe('preferences', () => {
  it('answers the defaults when nothing is stored', async () => {
    expect(await fixture().store.getUserPreferences()).toEqual({ recentDaysSyncEnabled: false });
  });

  it('applies the first edit over the defaults with the clocks of "initial" and this device', async () => {
    const { store } = fixture();
    await store.saveUserPreferences({ recentDaysSyncEnabled: true, recentDays: 7 });
    expect(await store.getUserPreferences()).toEqual({ recentDaysSyncEnabled: true, recentDays: 7 });
    const record = await storedRecord();
    expect(record?.entity).toMatchObject({ entityType: SYNC_KINDS.preferences, revision: 1 });
    const merge = (record?.entity.payload as { syncMergeV1: { vector: object; fields: Record<string, unknown[]> } }).syncMergeV1;
    expect(merge.vector).toEqual({ 'legacy:initial': 1, [DEVICE]: 1 });
    expect(Object.keys(merge.fields).sort()).toEqual(['["setting","recentDays"]', '["setting","recentDaysSyncEnabled"]']);

    await store.saveUserPreferences({ activityTimeZone: 'Asia/Seoul' });
    const second = await storedRecord();
    expect(second?.entity.revision).toBe(2);
    expect((second?.entity.payload as { syncMergeV1: { vector: object } }).syncMergeV1.vector)
      .toEqual({ 'legacy:initial': 1, [DEVICE]: 2 });
    expect(await store.getUserPreferences()).toMatchObject({ activityTimeZone: 'Asia/Seoul', recentDays: 7 });
  });

  it.each([
    [{ recentDaysSyncEnabled: true, recentDays: '14' }, { recentDaysSyncEnabled: true, recentDays: 14 }],
    [{ recentDaysSyncEnabled: true, recentDays: 5 }, { recentDaysSyncEnabled: true }],
    [{ recentDaysSyncEnabled: false, recentDays: 7 }, { recentDaysSyncEnabled: false }],
    [{ recentDaysSyncEnabled: 'true', resourceCatalog: 3 }, { recentDaysSyncEnabled: false }],
  ])('reads the stored row %j as %j', async (stored, expected) => {
    const { store, database } = fixture();
    await database.runAsync("INSERT INTO user_preferences (id, payload_json, updated_at) VALUES ('user-preferences', ?, 'x')", [
      JSON.stringify(stored),
    ]);
    expect(await store.getUserPreferences()).toEqual(expected);
  });
});
