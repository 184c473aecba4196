import type { DatabaseHandle, RecoveryJournal } from '@/database';

/** What every operation of the content store works with: the database, the replica it serves and this device. */
export interface ContentStoreContext {
  readonly database: DatabaseHandle;
  readonly replicaKey: string;
  readonly deviceId: string;
  /** Where the editor's recovery records go; without one they go to the database. */
  readonly journal?: RecoveryJournal | null;
}
