// Two devices of one writer against a real backend stand-in and one shared cloud: the first binds its
// library to the cloud account, the second recovers that library through the connect flow (signing in
// through the stand-in's hook first), another library is refused the account, and a backup taken
// before a merge restores.
import { beforeAll, describe, expect, it } from 'vitest';
import type { SqliteContentStore } from '@/content';
import type { MobileIdentityClient } from '@/identity/mobileIdentityClient';
import { useStandInDevices } from '@/identity/standInDevices';
import type { StringStore } from '@/storage';
import { openMemoryDatabase } from '@/testing/databaseFixture';
import { MemoryCloud, MemoryCloudProvider } from '../fixtures/memoryCloud';
import type { SyncRuntime } from '../registry/syncRuntime';

const devices = useStandInDevices();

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
let m: Awaited<ReturnType<typeof load>>;
beforeAll(async () => {
  m = await load();
}, 60_000);
const ACCOUNT = '_icloud-writer';

function preferences(): StringStore {
  const values = new Map<string, string>();
  return { get: async (key) => values.get(key) ?? null, set: async (key, value) => void values.set(key, value), remove: async (key) => void values.delete(key) };
}

// One profile: its own database (library and identity markers), identity client, iCloud backend over
// the shared cloud, and the sync context with the application's connection preparation.
async function profile(cloud: MemoryCloud) {
  const { database } = await openMemoryDatabase();
  const client: MobileIdentityClient = devices.newDevice({ openDatabase: async () => database });
  const adapter = new MemoryCloudProvider(cloud, { accountId: ACCOUNT });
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

describe('recovering a library on a second device', () => {
  it('binds the library on one device, recovers it on a fresh one, refuses the account to a third library, and restores a backup taken before the merge', async () => {
    const cloud = new MemoryCloud();
    const a = await profile(cloud);
    const library = await a.client.bootstrap({ newLibrary: true });
    await (await a.content()).saveBook({ id: 'novel', title: 'The Lighthouse', createdAt: '2026-01-01T00:00:00.000Z', updatedAt: '2026-01-01T00:00:00.000Z' });
    await expect(a.session.connect({ provider: 'icloud' })).resolves.toBe(true);
    expect(cloud.recovery).toMatchObject({ userId: library.id, provider: 'icloud' });
    expect((await a.session.syncNow()).status.kind).toBe('idle');

    const calls = async (path: string) => (await devices.backend().calls())[path] ?? 0;
    const [signIns, restores] = [await calls('/api/v1/accounts/sign-in'), await calls('/api/v1/recovery/restore')];
    const b = await profile(cloud);
    await expect(b.session.connect({ provider: 'icloud', importExistingLibrary: true, reuseAuthenticatedConnection: true })).resolves.toBe(true);
    expect((await b.client.getStoredIdentity())?.id).toBe(library.id);
    expect(await b.titles()).toEqual(['The Lighthouse']);
    // B signed in first (the backend knows no account for that Apple sign-in), then restored from the record.
    expect(await calls('/api/v1/accounts/sign-in')).toBe(signIns + 1);
    expect(await calls('/api/v1/recovery/restore')).toBe(restores + 1);

    const c = await profile(cloud);
    await c.client.bootstrap({ newLibrary: true });
    await expect(m.verifyCloudBinding({ provider: 'icloud', providerAccountId: ACCOUNT }, (await c.client.loadDeviceSession())!.accessToken))
      .rejects.toMatchObject({ status: 409, code: 'CLOUD_ACCOUNT_BOUND' });

    // A's first connection merged the cloud into its library after backing it up; that backup restores.
    devices.use(a.client);
    const [backup] = await a.session.listBackups();
    await (await a.content()).saveBook({ id: 'later', title: 'Written later', createdAt: '2026-02-01T00:00:00.000Z', updatedAt: '2026-02-01T00:00:00.000Z' });
    expect(await a.titles()).toEqual(['The Lighthouse', 'Written later']);
    await a.session.restoreBackup(backup.id);
    expect(await a.titles()).toEqual(['The Lighthouse']);
  });
});
