// Two devices of one writer against a real backend stand-in and one shared cloud: the first binds its
// library to the cloud account, the second recovers that library through the connect flow (signing in
// through the stand-in's hook first), another library is refused the account, and a backup taken
// before a merge restores.
import { beforeAll, describe, expect, it } from 'vitest';
import { useStandInDevices } from '@/identity/standInDevices';
import { STAND_IN_ACCOUNT as ACCOUNT, standInProfiles } from '../fixtures/standInProfiles';

const devices = useStandInDevices();
let fixture: Awaited<ReturnType<typeof standInProfiles>>;
beforeAll(async () => {
  fixture = await standInProfiles(devices);
}, 60_000);

describe('recovering a library on a second device', () => {
  it('binds the library on one device, recovers it on a fresh one, refuses the account to a third library, and restores a backup taken before the merge', async () => {
    const { m, profile } = fixture;
    const cloud = fixture.cloud();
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

describe('libraries the stand-in holds back', () => {
  it('recovers a library scheduled for deletion only once the writer cancels that deletion', async () => {
    const cloud = fixture.cloud();
    const profile = (shared: typeof cloud) => fixture.profile(shared, '_icloud-deleting-writer');
    const a = await profile(cloud);
    const library = await a.client.bootstrap({ newLibrary: true });
    await (await a.content()).saveBook({ id: 'novel', title: 'The Lighthouse', createdAt: '2026-01-01T00:00:00.000Z', updatedAt: '2026-01-01T00:00:00.000Z' });
    await a.session.connect({ provider: 'icloud' });
    expect((await a.session.syncNow()).status.kind).toBe('idle');
    await devices.backend().scheduleDeletion(library.id, 30);

    const b = await profile(cloud);
    const recover = (cancelDeletion?: unknown) =>
      b.session.connect({ provider: 'icloud', importExistingLibrary: true, reuseAuthenticatedConnection: true, ...(cancelDeletion ? { cancelDeletion } : {}) });
    const pending = await recover().then(() => null, (error: unknown) => error as { messageKey?: string; messageParams?: Record<string, unknown> });
    expect(pending).toMatchObject({ status: 409, messageKey: 'libraryTransfer.deletionPending', messageParams: { userId: library.id, days: 30 } });
    expect(await b.client.getStoredIdentity()).toBeNull();
    expect(await b.titles()).toEqual([]);

    const scheduledAt = pending!.messageParams!.scheduledAt as string;
    await expect(recover({ userId: library.id, scheduledAt })).resolves.toBe(true);
    expect((await b.client.getStoredIdentity())?.id).toBe(library.id);
    expect(await b.titles()).toEqual(['The Lighthouse']);
  });

  it('keeps an administrator library from adopting the cloud library of another writer', async () => {
    const cloud = fixture.cloud();
    const profile = (shared: typeof cloud) => fixture.profile(shared, '_icloud-other-writer');
    const a = await profile(cloud);
    await a.client.bootstrap({ newLibrary: true });
    await a.session.connect({ provider: 'icloud' });
    expect((await a.session.syncNow()).status.kind).toBe('idle');
    expect(cloud.recovery).toBeDefined();

    const admin = await profile(cloud);
    const own = await admin.client.bootstrap({ newLibrary: true });
    await devices.backend().makeAdministrator(own.id);
    await admin.client.refreshDeviceSession((await admin.client.loadDeviceSession())!.accessToken);
    expect(await admin.client.getStoredIdentity()).toMatchObject({ id: own.id, role: 'admin', displayUid: '52803164' });
    await expect(admin.session.connect({ provider: 'icloud', importExistingLibrary: true }))
      .rejects.toThrow('The administrator library cannot take over a cloud library that belongs to another library.');
    expect((await admin.client.getStoredIdentity())?.id).toBe(own.id);
  });
});
