// The services the sync context receives beside the backends.
import { type DatabaseHandle, getSyncDatabase, libraryReplicaKey } from '@/database';
import { accountSignIn, getStoredIdentity, mobileIdentityClient } from '@/identity';
import { isInsideShell } from '@/shell';
import { isDriveAccepted } from '../import/acceptedDrives';
import { restoreLibraryBackup } from '../import/libraryBackups';
import type { SyncBackendKind } from './backendDescriptor';
import { createConnectionPreparation, type PreparedConnection } from './cloudConnection';

/** A local backup of the library, taken before a cloud import replaced it. */
export interface LibraryBackupSummary {
  readonly id: string;
  readonly created_at: string;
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

/** The application's runtime over the page's identity client, account sign-in and local database. */
export const syncRuntime: SyncRuntime = {
  requireFreshRecoveryAuthentication: isInsideShell(),
  prepareAccountConnection: async (kind) => {
    if (kind === 'icloud') await accountSignIn.ensureAdministratorAppleIdentity();
  },
  prepareConnection: createConnectionPreparation({
    client: mobileIdentityClient,
    authenticateAdministratorCloud: accountSignIn.authenticateAdministratorCloud,
    prepareCloudSignIn: accountSignIn.prepareCloudSignIn,
    insideShell: isInsideShell,
    openDatabase: getSyncDatabase,
  }),
  isDriveAccepted: async (kind, accountId) => isDriveAccepted(await getSyncDatabase(), kind, accountId),
  listBackups: async () => listLibraryBackups(await getSyncDatabase()),
  restoreBackup: async (id) => {
    const identity = await getStoredIdentity();
    if (identity === null) throw new Error('account_sign_in_required');
    await restoreLibraryBackup(await getSyncDatabase(), id, libraryReplicaKey(identity.id));
  },
  getStoredIdentity,
};
