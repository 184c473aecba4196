import type { TransactionHandle } from '@/database';
import { PREFERENCES_ENTITY_ID } from './syncEntity';

/** The JSON text of the one `user_preferences` row, or undefined when none is stored. */
export async function readPreferencesRow(reader: TransactionHandle): Promise<string | undefined> {
  const row = await reader.getFirstAsync<{ payload_json: string }>('SELECT payload_json FROM user_preferences WHERE id = ?', [
    PREFERENCES_ENTITY_ID,
  ]);
  return row?.payload_json;
}

/** Stores the preferences payload in the one `user_preferences` row. */
export async function writePreferencesRow(transaction: TransactionHandle, payload: unknown, updatedAt: string): Promise<void> {
  await transaction.runAsync(
    `INSERT INTO user_preferences (id, payload_json, updated_at) VALUES (?, ?, ?)
     ON CONFLICT (id) DO UPDATE SET payload_json = excluded.payload_json, updated_at = excluded.updated_at`,
    [PREFERENCES_ENTITY_ID, JSON.stringify(payload), updatedAt],
  );
}
