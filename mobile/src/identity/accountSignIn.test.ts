// Account sign-in through the browser authorization against a real backend stand-in.
import { beforeAll, describe, expect, it } from 'vitest';
import type { MobileIdentityClient } from './mobileIdentityClient';
import type { AccountLoginEnvironment } from './accountLoginAdapter';
import { useStandInDevices } from './standInDevices';

const { backend: standIn, newDevice, windowOf, otherLibrarySession } = useStandInDevices();
let accountApi: typeof import('./accountApi');
let signInModule: typeof import('./accountSignIn');
let adapterModule: typeof import('./accountLoginAdapter');
let external: typeof import('./externalAuthentication');
beforeAll(async () => {
  accountApi = await import('./accountApi');
  signInModule = await import('./accountSignIn');
  adapterModule = await import('./accountLoginAdapter');
  external = await import('./externalAuthentication');
});

/** Sign-in inside the shell, whose browser "finishes" Apple's page through the stand-in's hook. */
function signInFor(client: MobileIdentityClient, browser: (url: string) => Promise<void>, environment: AccountLoginEnvironment = {}) {
  const adapter = adapterModule.createAccountLoginAdapter({ insideShell: () => true, directDistribution: () => true, openBrowser: browser, ...environment });
  return { adapter, ...signInModule.createAccountSignIn(client, adapter) };
}
const finishAs = (subject: string, outcome: 'complete' | 'failed' = 'complete') => () => standIn().completeAppleAuthorization(subject, outcome);

describe('account sign-in', () => {
  it('links an Apple sign-in to a library, and a fresh device signs in to that library and binds its cloud', async () => {
    const owner = newDevice();
    const library = await owner.bootstrap({ newLibrary: true });
    const ownerToken = await owner.ensureMobileIdentitySession();
    expect(await accountApi.fetchAccount(ownerToken)).toBeNull();
    const linked = await signInFor(owner, finishAs('writer-1')).authenticateAdministratorCloud('icloud', '_icloud-1', true);
    expect(linked.accountId).toBe(library.id);
    expect(accountApi.hasAppleSignIn(await accountApi.fetchAccount(ownerToken))).toBe(true);

    const fresh = newDevice();
    const { authenticateAdministratorCloud, prepareCloudSignIn } = signInFor(fresh, finishAs('writer-1'));
    const verified = await authenticateAdministratorCloud('icloud', '_icloud-1');
    expect(verified.accountId).toBe(library.id);
    expect(verified.previousAccountId).toBeUndefined();
    const prepared = await prepareCloudSignIn(async () => verified.verifiedSession, { provider: 'icloud', providerAccountId: '_icloud-1' });
    expect(await fresh.getStoredIdentity()).toBeNull();
    await prepared.commit();
    expect((await fresh.getStoredIdentity())?.id).toBe(library.id);

    // Another library cannot bind the same cloud account: the backend answers 409.
    const other = newDevice();
    await other.bootstrap({ newLibrary: true });
    const refused = accountApi.verifyCloudBinding({ provider: 'icloud', providerAccountId: '_icloud-1' }, await other.ensureMobileIdentitySession());
    await expect(refused).rejects.toMatchObject({ status: 409, code: 'CLOUD_ACCOUNT_BOUND' });
  });

  it('fails the commit of a sign-in during which another window switched the library, and leaves that switch', async () => {
    const device = newDevice();
    await device.bootstrap({ newLibrary: true });
    const { prepareCloudSignIn } = signInFor(device, finishAs('writer-3'));
    const switched = (await otherLibrarySession()) as { data: { identity: { id: string } } };
    const signedIn = await otherLibrarySession();
    const prepared = await prepareCloudSignIn(async () => {
      // The sign-in waits on the browser; meanwhile another window switches this device to another library.
      await windowOf(device).saveSession(switched);
      return signedIn;
    });
    await expect(prepared.commit()).rejects.toThrow('session_changed');
    expect((await windowOf(device).getStoredIdentity())?.id).toBe(switched.data.identity.id);
  });

  it('answers an unregistered sign-in with the backend refusal and a taken one with the identity conflict', async () => {
    const stranger = newDevice();
    await expect(signInFor(stranger, finishAs('nobody')).authenticateAdministratorCloud('icloud', '_x')).rejects.toMatchObject({
      status: 401, messageKey: 'account.signInRequired', messageParams: { reason: 'not_registered' },
    });
    const first = newDevice();
    await first.bootstrap({ newLibrary: true });
    await signInFor(first, finishAs('writer-2')).authenticateAdministratorCloud('icloud', '_y', true);
    const second = newDevice();
    await second.bootstrap({ newLibrary: true });
    await expect(signInFor(second, finishAs('writer-2')).authenticateAdministratorCloud('icloud', '_y', true)).rejects.toThrow('account_identity_conflict');
    // Linking needs a device session.
    await expect(signInFor(newDevice(), finishAs('writer-2')).authenticateAdministratorCloud('icloud', '_y', true)).rejects.toThrow('account_sign_in_required');
  });

  it('fails, cancels and refuses a second flow, and deletes a cancelled authorization on the backend', async () => {
    const device = newDevice();
    await device.bootstrap({ newLibrary: true });
    await expect(signInFor(device, finishAs('w', 'failed')).authenticateAdministratorCloud('icloud', '_z', true)).rejects.toThrow('account_login_failed');

    let secondFlow: Promise<unknown> | undefined;
    const cancelling = signInFor(device, async () => {
      // While one runs, the window refuses another.
      secondFlow = signInFor(device, async () => {}).authenticateAdministratorCloud('icloud', '_z', true);
      await expect(secondFlow).rejects.toThrow('authentication_in_progress');
      setTimeout(() => external.currentExternalAuthentication()?.cancel(), 0);
    });
    await expect(cancelling.authenticateAdministratorCloud('icloud', '_z', true)).rejects.toThrow('account_login_cancelled');
    expect(external.currentExternalAuthentication()).toBeNull();
    // The cancelled authorization was deleted on the backend: nothing is left pending to finish.
    await expect(standIn().completeAppleAuthorization('late')).rejects.toThrow('404');
  });

  it('signs in only inside the shell, and the native path hands over the nonce hash and refuses a reply without a token', async () => {
    const outside = adapterModule.createAccountLoginAdapter({ insideShell: () => false });
    expect(outside.availableMethods()).toEqual([]);
    await expect(outside.authenticate('apple', 'nonce')).rejects.toThrow('account_login_unavailable');

    const handed: string[] = [];
    const native = adapterModule.createAccountLoginAdapter({
      insideShell: () => true,
      directDistribution: () => false,
      nativeSignIn: async (hash) => {
        handed.push(hash);
        return { ok: false, errorDomain: 'TavrinAccount', errorCode: 3 };
      },
    });
    expect(native.availableMethods()).toEqual(['apple', 'google']);
    await expect(native.authenticate('apple', 'abc')).rejects.toThrow('account_login_failed');
    // SHA-256 of "abc".
    expect(handed).toEqual(['ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad']);
  });
});
