import type { DatabaseHandle, TransactionHandle } from '@/database';

/** True when this library has accepted the cloud account (it imported from it). */
export async function isDriveAccepted(database: DatabaseHandle, kind: string, accountId: string): Promise<boolean> {
  const table = await database.getFirstAsync("SELECT 1 AS found FROM sqlite_master WHERE type = 'table' AND name = 'accepted_drives'");
  if (table === undefined) return false;
  return (await database.getFirstAsync('SELECT 1 AS found FROM accepted_drives WHERE provider = ? AND account_id = ?', [kind, accountId])) !== undefined;
}

/** Makes the account the only one this library accepts. */
export async function acceptOnly(transaction: TransactionHandle, kind: string, accountId: string): Promise<void> {
  await transaction.runAsync('DELETE FROM accepted_drives');
  await transaction.runAsync('INSERT INTO accepted_drives (provider, account_id) VALUES (?, ?)', [kind, accountId]);
}
