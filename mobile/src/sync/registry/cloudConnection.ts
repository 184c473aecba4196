// Prepares the library identity a cloud connection commits: a verified account sign-in when the
// backend knows the account, else the library recovery record in the cloud (create, re-bind or restore).
import { ApiError } from '@/api';
import type { DatabaseHandle } from '@/database';
import {
  type DeletionCancellation, type LibraryIdentity, type LibraryRecoveryStore, LibraryRecoveryService, type MobileIdentityClient,
  type PreparedIdentity, type RecoveryProvider, type VerifiedSignIn,
} from '@/identity';
import { commitLibraryImport } from '../import/commitLibraryImport';
import type { DriveSnapshot, ImportMode } from '../import/importDriveSnapshot';
import type { SyncBackendKind } from './backendDescriptor';

/** The identity a cloud connection will commit, and how to commit it with or without an import. */
export interface PreparedConnection {
  readonly identity: { readonly id: string; readonly displayUid: string };
  readonly initializedCloud: boolean;
  commit(snapshot?: unknown, mode?: 'keep-all' | 'merge-local', publishSelection?: boolean): Promise<void>;
}

/** What connection preparation runs on. */
export interface CloudConnectionEnvironment {
  readonly client: MobileIdentityClient;
  readonly authenticateAdministratorCloud: (provider: RecoveryProvider, accountId: string, link?: boolean) => Promise<VerifiedSignIn>;
  readonly prepareCloudSignIn: (signIn: () => Promise<unknown>, binding?: { provider: RecoveryProvider; providerAccountId: string }) => Promise<PreparedIdentity>;
  readonly insideShell: () => boolean;
  readonly openDatabase: () => Promise<DatabaseHandle>;
}

const notRegistered = (error: unknown) => error instanceof ApiError && error.status === 401
  && error.messageKey === 'account.signInRequired' && error.messageParams?.reason === 'not_registered';

// The sign-in a cloud connection inside the shell starts with; nothing when the backend does not know
// the account (or, for iCloud, another library holds it): the recovery record decides then. A Drive
// connection never registers its Google sign-in with the library's account, so a new device recovering a
// library kept in Drive always meets "not registered" and finds the library through the record as well.
async function verifiedCloudSignIn(environment: CloudConnectionEnvironment, kind: RecoveryProvider, accountId: string): Promise<PreparedIdentity | null> {
  try {
    return await environment.prepareCloudSignIn(
      async () => (await environment.authenticateAdministratorCloud(kind, accountId)).verifiedSession,
      kind === 'icloud' ? { provider: 'icloud', providerAccountId: accountId } : undefined,
    );
  } catch (error) {
    const tolerated = notRegistered(error) || (kind === 'icloud' && error instanceof ApiError && error.status === 409);
    if (tolerated) return null;
    throw error;
  }
}

/** `prepareConnection` of the sync runtime over `environment`. */
export function createConnectionPreparation(environment: CloudConnectionEnvironment) {
  const { client } = environment;
  // The secret of a binding is kept in the credential storage until its record is written, so a crash in between reuses it.
  const service = new LibraryRecoveryService(client, undefined, undefined, client.recoveryDrafts());
  return async (kind: SyncBackendKind, accountId: string, provider: unknown, importExisting: boolean, cancelDeletion?: unknown): Promise<PreparedConnection> => {
    const store = provider as LibraryRecoveryStore;
    let prepared = environment.insideShell() ? await verifiedCloudSignIn(environment, kind, accountId) : null;
    let initializedCloud = false;
    if (prepared === null) {
      if (kind === 'icloud' && importExisting && (await store.readLibraryRecovery()) === undefined) {
        if ((await client.getStoredIdentity()) === null) await client.bootstrap({ newLibrary: true });
        if (!(await client.hasSession())) throw new Error('account_sign_in_required');
        await service.create(kind, accountId, store);
        initializedCloud = true;
      } else {
        let restored: PreparedIdentity | null = null;
        await service.connect(kind, accountId, store, async (record, id): Promise<LibraryIdentity> => {
          restored = await client.prepareRestore(record, id, cancelDeletion as DeletionCancellation | undefined);
          return restored.identity;
        }, importExisting);
        prepared = restored;
      }
    }
    const session = prepared ?? await client.prepareCurrent();
    return {
      identity: session.identity,
      initializedCloud,
      async commit(snapshot?: unknown, mode?: ImportMode, publishSelection = false) {
        if (snapshot === undefined || mode === undefined) return session.commit();
        const database = await environment.openDatabase();
        return session.commit((publish) => commitLibraryImport(
          database, session.sourceId, session.identity.id, kind, accountId, snapshot as DriveSnapshot, mode, publish, publishSelection,
        ));
      },
    };
  };
}
