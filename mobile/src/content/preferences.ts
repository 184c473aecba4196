import { type PreferencesPayload, RECENT_DAY_CHOICES, editPreferences } from '@/preferences';
import { isRecord } from '@/records/checks';
import { PREFERENCES_ENTITY_ID, SYNC_KINDS, readPreferencesRow, writePreferencesRow } from '@/sync/store';
import type { ContentStoreContext } from './contentStoreContext';
import { readContentRecord, writeContentRecord } from './recordWrite';
import { currentTime } from './storeTimes';

/** The synchronised settings as screens read them. */
export interface UserPreferences {
  readonly resourceCatalog?: string;
  readonly activityTimeZone?: string;
  readonly recentDaysSyncEnabled: boolean;
  /** Present only while the choice of recent days is shared. */
  readonly recentDays?: (typeof RECENT_DAY_CHOICES)[number];
}

/** A change to the synchronised settings; `baseResourceCatalog` is the catalogue the editing screen started from. */
export type PreferenceEdit = PreferencesPayload & { readonly baseResourceCatalog?: string };

const parseObject = (text: string): Record<string, unknown> => {
  const value: unknown = JSON.parse(text);
  return isRecord(value) ? value : {};
};

function recentDaysOf(value: unknown): UserPreferences['recentDays'] {
  if (typeof value !== 'number' && typeof value !== 'string') return undefined;
  const days = Number(value);
  return RECENT_DAY_CHOICES.find((choice) => choice === days);
}

/** The stored settings (none stored: defaults), with recent days only while they are shared. */
export async function getUserPreferences(context: ContentStoreContext): Promise<UserPreferences> {
  const row = await readPreferencesRow(context.database);
  const stored = row === undefined ? {} : parseObject(row);
  const enabled = stored.recentDaysSyncEnabled === true;
  const recentDays = enabled ? recentDaysOf(stored.recentDays) : undefined;
  return {
    ...(typeof stored.resourceCatalog === 'string' ? { resourceCatalog: stored.resourceCatalog } : {}),
    ...(typeof stored.activityTimeZone === 'string' ? { activityTimeZone: stored.activityTimeZone } : {}),
    recentDaysSyncEnabled: enabled,
    ...(recentDays !== undefined ? { recentDays } : {}),
  };
}

/**
 * Applies an edit to the settings in one transaction: merged into the stored record's payload (or the
 * row, or the defaults) as a local edit of this device, then written to the row and the record.
 */
export async function saveUserPreferences(context: ContentStoreContext, edit: PreferenceEdit): Promise<void> {
  const { baseResourceCatalog, ...changes } = edit;
  await context.database.withExclusiveTransactionAsync(async (transaction) => {
    const now = currentTime();
    const record = await readContentRecord(transaction, context, PREFERENCES_ENTITY_ID);
    let current: PreferencesPayload | undefined = isRecord(record?.entity.payload) ? record.entity.payload : undefined;
    if (current === undefined) {
      const row = await readPreferencesRow(transaction);
      current = row === undefined ? { recentDaysSyncEnabled: false } : parseObject(row);
    }
    const payload = editPreferences(current, changes, context.deviceId, record?.entity.changeId ?? 'initial', baseResourceCatalog);
    await writePreferencesRow(transaction, payload, now);
    await writeContentRecord(transaction, context, {
      entityId: PREFERENCES_ENTITY_ID,
      entityType: SYNC_KINDS.preferences,
      createdAt: record?.entity.createdAt ?? now,
      updatedAt: now,
      payload,
    });
  });
}
