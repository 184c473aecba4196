// Connection preparation for a library kept in Google Drive, against the real backend stand-in: the device
// that connects Drive first keeps the recovery record there; a fresh device recovering the library signs in
// with the Drive account's proof, which no account uses, and takes the library on through that record.
import { beforeAll, describe, expect, it, vi } from 'vitest';
import { memoryStore } from '@/identity/identityTestKit';
import { useStandInDevices } from '@/identity/standInDevices';
import type { MobileIdentityClient } from '@/identity';
import { MemoryCloud, MemoryCloudProvider } from '../fixtures/memoryCloud';

const devices = useStandInDevices();
let m: typeof import('./cloudConnection') & typeof import('@/identity/accountSignIn') & typeof import('@/identity/accountLoginAdapter')
  & typeof import('@/identity/googleBrowserAuthorization') & typeof import('../providers/googleDrive/googleDriveAuth');
beforeAll(async () => {
  m = {
    ...(await import('./cloudConnection')), ...(await import('@/identity/accountSignIn')), ...(await import('@/identity/accountLoginAdapter')),
    ...(await import('@/identity/googleBrowserAuthorization')), ...(await import('../providers/googleDrive/googleDriveAuth')),
  };
});

let drives = 0;

// A device inside the shell: its Drive connection (Google's page finished as `driveAccount`) captures the
// account proof the connection's sign-in uses, as the application wires it.
function shellDevice(page: MobileIdentityClient, driveAccount: string) {
  const signIn = m.createAccountSignIn(page, m.createAccountLoginAdapter({ insideShell: () => true }));
  const auth = new m.GoogleDriveDesktopAuthAdapter({
    credentials: memoryStore(),
    renew: async () => { throw new Error('not renewed here'); },
    revoke: async () => {},
    hasDeviceSession: async () => (await page.restoreMobileIdentitySession()) !== null,
    authorize: (nonce) => m.authorizeGoogleInBrowser({ purpose: 'drive', ...(nonce === undefined ? {} : { nonce }) }, {
      session: { restore: () => page.restoreMobileIdentitySession(), ensure: () => page.ensureMobileIdentitySession() },
      openBrowser: async () => devices.backend().completeGoogleAuthorization(driveAccount, 'complete', `${driveAccount}@example.com`),
    }),
    prepareAdministratorProof: () => signIn.prepareDriveAdministratorProof(),
  });
  const prepare = m.createConnectionPreparation({
    client: page, authenticateAdministratorCloud: signIn.authenticateAdministratorCloud, prepareCloudSignIn: signIn.prepareCloudSignIn,
    insideShell: () => true, openDatabase: async () => { throw new Error('no import here'); },
  });
  return {
    // `recordWriteFails`: the program ends (here: the write fails) between the binding and the record's write.
    connect: async (cloud: MemoryCloud, importExisting: boolean, recordWriteFails = false) => {
      const { accountId } = await auth.connect();
      const provider = new MemoryCloudProvider(cloud, { accountId });
      if (recordWriteFails) provider.writeLibraryRecovery = async () => { throw new Error('ended before the record was written'); };
      return prepare('google-drive', accountId, provider, importExisting);
    },
  };
}

// The recovery secrets this process sent to the backend's binding, in order.
function boundSecrets(): string[] {
  const secrets: string[] = [];
  const send = globalThis.fetch;
  vi.spyOn(globalThis, 'fetch').mockImplementation((input, init) => {
    if (String(input).endsWith('/api/v1/recovery/bind')) secrets.push((JSON.parse(String(init?.body)) as { recoverySecret: string }).recoverySecret);
    return send(input, init);
  });
  return secrets;
}

describe('preparing a Google Drive connection', () => {
  it('lets a fresh device recover the library another device keeps in Drive through its recovery record', async () => {
    const driveAccount = `drive-writer-${++drives}`;
    const cloud = new MemoryCloud();
    const a = devices.newDevice();
    const library = await a.bootstrap({ newLibrary: true });
    const first = await (shellDevice(a, driveAccount)).connect(cloud, false);
    await first.commit();
    expect(cloud.recovery).toMatchObject({ userId: library.id, provider: 'google-drive' });

    const calls = async (path: string) => (await devices.backend().calls())[path] ?? 0;
    const [signIns, restores] = [await calls('/api/v1/accounts/sign-in'), await calls('/api/v1/recovery/restore')];
    const b = devices.newDevice();
    const recovered = await (shellDevice(b, driveAccount)).connect(cloud, true);
    expect(recovered.identity.id).toBe(library.id);
    expect(recovered.initializedCloud).toBe(false);
    await recovered.commit();
    expect((await b.getStoredIdentity())?.id).toBe(library.id);
    // The Drive proof's sign-in was answered "not registered"; the record restored the library.
    expect(await calls('/api/v1/accounts/sign-in')).toBe(signIns + 1);
    expect(await calls('/api/v1/recovery/restore')).toBe(restores + 1);
  });

  it('binds the same secret again when the program restarts after a binding whose record was never written', async () => {
    const driveAccount = `drive-writer-${++drives}`;
    const cloud = new MemoryCloud();
    const a = devices.newDevice();
    const library = await a.bootstrap({ newLibrary: true });
    const secrets = boundSecrets();
    await expect(shellDevice(a, driveAccount).connect(cloud, false, true)).rejects.toThrow('ended before the record was written');
    expect(cloud.recovery).toBeUndefined();

    const restarted = devices.windowOf(a);
    await (await shellDevice(restarted, driveAccount).connect(cloud, false)).commit();
    expect(cloud.recovery).toMatchObject({ userId: library.id, recoverySecret: secrets[0] });
    expect(secrets).toEqual([secrets[0], secrets[0]]);
    vi.restoreAllMocks();
  });

  it('tells a fresh device recovering from a Drive without a library that none was found there', async () => {
    const b = devices.newDevice();
    await expect((shellDevice(b, `drive-writer-${++drives}`)).connect(new MemoryCloud(), true))
      .rejects.toThrow('No library recovery information was found on this cloud account.');
  });
});
