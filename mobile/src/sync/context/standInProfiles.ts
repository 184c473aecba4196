// Test fixture: one writer's profiles against the backend stand-in and one shared in-memory cloud, each
// with its own database, identity client, iCloud backend and sync context, wired as the application does.
import type { SqliteContentStore } from '@/content';
import type { MobileIdentityClient } from '@/identity/mobileIdentityClient';
import type { StandInDevices } from '@/identity/standInDevices';
import type { StringStore } from '@/storage';
import { openMemoryDatabase } from '@/testing/databaseFixture';
import { MemoryCloud, MemoryCloudProvider } from '../fixtures/memoryCloud';
import type { SyncRuntime } from '../registry/syncRuntime';

export const STAND_IN_ACCOUNT = '_icloud-writer';

// The API client fixes its address when it loads, so everything that reaches it loads after the stand-in started.
const load = async () => ({
  ...(await import('@/content')),
  ...(await import('@/database')),
  ...(await import('@/identity/accountLoginAdapter')),
  ...(await import('@/identity/accountApi')),
  ...(await import('@/identity/accountSignIn')),
  ...(await import('../import')),
  ...(await import('../reconcile')),
  ...(await import('../registry/CloudSyncService')),
  ...(await import('../registry/cloudConnection')),
  ...(await import('../registry/libraryBindingValidator')),
  ...(await import('../registry/MobileSyncBackendRegistry')),
  ...(await import('../registry/syncRuntime')),
  ...(await import('../registry/syncBackendRegistry')),
  ...(await import('../store')),
  ...(await import('./SyncSession')),
});

function preferences(): StringStore {
  const values = new Map<string, string>();
  return { get: async (key) => values.get(key) ?? null, set: async (key, value) => void values.set(key, value), remove: async (key) => void values.delete(key) };
}

/** Loads the modules (call once the stand-in runs) and answers the maker of profiles over `cloud`. */
export async function standInProfiles(devices: StandInDevices) {
  const m = await load();
  // One profile: its own database (library and identity markers), identity client, iCloud backend over
  // the shared cloud, and the sync context with the application's connection preparation.
  async function profile(cloud: MemoryCloud) {
    const { database } = await openMemoryDatabase();
    const client: MobileIdentityClient = devices.newDevice({ openDatabase: async () => database });
    const adapter = new MemoryCloudProvider(cloud, { accountId: STAND_IN_ACCOUNT });
    const signIn = m.createAccountSignIn(client, m.createAccountLoginAdapter({
      insideShell: () => true,
      directDistribution: () => true,
      // The writer finishes the browser's sign-in page with their Apple account.
      openBrowser: async () => devices.backend().completeAppleAuthorization('writer-apple'),
    }));
    const prefs = preferences();
    const validator = m.createLibraryBindingValidator('icloud', {
      verify: async (binding) => m.verifyCloudBinding(binding, (await client.loadDeviceSession())!.accessToken),
      isAccepted: (accountId) => m.isDriveAccepted(database, 'icloud', accountId),
      readRecord: () => adapter.readLibraryRecovery(),
      getStoredIdentity: () => client.getStoredIdentity(),
      bindExisting: async () => {},
      preferences: prefs,
      resetSyncBaseline: async () => {},
    });
    const registry = m.createSyncBackendCatalog(
      [
        { descriptor: { kind: 'google-drive', icon: 'google-drive', displayName: 'Google Drive', availability: { available: false, reason: 'unsupported-platform' }, capabilities: { documents: false, attachments: false, recovery: false, authenticationRefresh: false } }, adapter: m.unreachableCloudAdapter('Google Drive') },
        { descriptor: { kind: 'icloud', icon: 'icloud', displayName: 'Apple iCloud', availability: { available: true }, capabilities: { documents: true, attachments: true, recovery: true, authenticationRefresh: false } }, adapter, bindingValidator: validator },
      ],
      prefs,
      m.conflictIdSource,
      {
        getStoredIdentity: () => client.getStoredIdentity(),
        openSyncStore: async (key) => new m.SqliteLocalSyncStore(database, key),
        createContentStore: async (key, deviceId) => new m.SqliteContentStore(database, key, deviceId),
        openDatabase: async () => database,
        reportFailure: () => {},
      },
    );
    const runtime: SyncRuntime = {
      requireFreshRecoveryAuthentication: true,
      prepareAccountConnection: async () => signIn.ensureAdministratorAppleIdentity(),
      prepareConnection: m.createConnectionPreparation({
        client, authenticateAdministratorCloud: signIn.authenticateAdministratorCloud, prepareCloudSignIn: signIn.prepareCloudSignIn,
        insideShell: () => true, openDatabase: async () => database,
      }),
      isDriveAccepted: (kind, accountId) => m.isDriveAccepted(database, kind, accountId),
      listBackups: () => m.listLibraryBackups(database),
      restoreBackup: async (id) => m.restoreLibraryBackup(database, id, m.libraryReplicaKey((await client.getStoredIdentity())!.id)),
      getStoredIdentity: () => client.getStoredIdentity(),
    };
    const service = new m.CloudSyncService(registry, () => {});
    const session = new m.SyncSession(service, runtime);
    await session.start();
    const titles = async () => (await database.getAllAsync<{ title: string }>('SELECT title FROM books WHERE deleted_at IS NULL ORDER BY title')).map((row) => row.title);
    const content = async () => (await service.select('icloud')).getContentStore() as Promise<SqliteContentStore>;
    return { client, session, titles, content };
  }
  return { m, profile, cloud: () => new MemoryCloud() };
}

export type StandInProfile = Awaited<ReturnType<Awaited<ReturnType<typeof standInProfiles>>['profile']>>;
