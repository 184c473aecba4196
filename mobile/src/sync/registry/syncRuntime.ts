// The services the sync context receives beside the backends.
import { type DatabaseHandle, getSyncDatabase } from '@/database';
import { getStoredIdentity } from '@/identity';
import { isInsideShell } from '@/shell';
import type { SyncBackendKind } from './backendDescriptor';

/** A local backup of the library, taken before a cloud import replaced it. */
export interface LibraryBackupSummary {
  readonly id: string;
  readonly created_at: string;
}

/** The identity a cloud connection will commit, and how to commit it with or without an import. */
export interface PreparedConnection {
  readonly identity: { readonly id: string; readonly displayUid: string };
  readonly initializedCloud: boolean;
  commit(snapshot?: unknown, mode?: 'keep-all' | 'merge-local', publishSelection?: boolean): Promise<void>;
}

/** What the sync context uses besides the backends. */
export interface SyncRuntime {
  /** True inside the desktop shell: a Google Drive connection then always asks for fresh authentication. */
  readonly requireFreshRecoveryAuthentication: boolean;
  prepareAccountConnection(kind: SyncBackendKind): Promise<void>;
  prepareConnection(kind: SyncBackendKind, accountId: string, provider: unknown, importExistingLibrary: boolean, cancelDeletion?: unknown): Promise<PreparedConnection>;
  isDriveAccepted(kind: SyncBackendKind, accountId: string): Promise<boolean>;
  listBackups(): Promise<LibraryBackupSummary[]>;
  restoreBackup(id: string): Promise<void>;
  getStoredIdentity(): Promise<{ readonly id: string } | null | undefined>;
}

/** The local backups, newest first; none while no import ever made one. */
export async function listLibraryBackups(database: DatabaseHandle): Promise<LibraryBackupSummary[]> {
  const table = await database.getFirstAsync("SELECT 1 AS found FROM sqlite_master WHERE type = 'table' AND name = 'library_backups'");
  if (table === undefined) return [];
  return database.getAllAsync<{ id: string; created_at: string }>('SELECT id, created_at FROM library_backups ORDER BY created_at DESC, id');
}

const arrivesWithCloudBinding = (what: string) => async (): Promise<never> => {
  throw new Error(`${what} is not available in this build`);
};

/**
 * The application's runtime. seam: account preparation, connection preparation, accepted drives, backup
 * restore and the library recovery service arrive with cloud binding, import and recovery; no backend can
 * connect before them.
 */
export const syncRuntime: SyncRuntime = {
  requireFreshRecoveryAuthentication: isInsideShell(),
  prepareAccountConnection: async () => {},
  prepareConnection: arrivesWithCloudBinding('Connecting a cloud library'),
  isDriveAccepted: async () => false,
  listBackups: async () => listLibraryBackups(await getSyncDatabase()),
  restoreBackup: arrivesWithCloudBinding('Restoring a library backup'),
  getStoredIdentity,
};
