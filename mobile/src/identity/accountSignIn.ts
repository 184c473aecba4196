// Account sign-in: a server challenge, a proof for its nonce, and the sign-in that turns the proof
// into a verified session the device can switch to.
import { ApiError, apiRequest } from '@/api';
import { fetchAccount, hasAppleSignIn, verifyCloudBinding, type CloudBinding } from './accountApi';
import type { AccountCredential, AccountLoginAdapter } from './accountLoginAdapter';
import type { MobileIdentityClient } from './mobileIdentityClient';
import { nonceHash } from './nonceHash';
import { providerWireName } from './providerWireName';
import type { PreparedIdentity } from './preparedIdentity';
import { parseSessionResponse } from './libraryIdentity';

/** A sign-in the backend verified; `commit` stores its session on the device. */
export interface VerifiedSignIn {
  readonly verifiedSession: unknown;
  readonly accountId: string;
  readonly role?: string;
  readonly previousAccountId?: string;
  commit(): Promise<void>;
}

/** A started sign-in: the server nonce to prove, the device token it runs with, and its completion. */
export interface AccountSignInAttempt {
  readonly nonce: string;
  readonly deviceAccessToken?: string;
  prepare(credential: AccountCredential): Promise<VerifiedSignIn>;
}

const exactly = { authenticated: false, retryAuthentication: false } as const;

/** The sign-in functions over one identity client and login adapter. */
export function createAccountSignIn(client: MobileIdentityClient, adapter: AccountLoginAdapter) {
  async function beginAccountSignIn(link = false, skipSession = false): Promise<AccountSignInAttempt> {
    const stored = await client.getStoredIdentity();
    let token: string | undefined;
    if (!skipSession && (await client.restoreMobileIdentitySession()) !== null) {
      token = await client.ensureMobileIdentitySession();
      // A device whose library already is an account signs in as a new device, so the proof decides.
      if (!link && (await fetchAccount(token)) !== null) token = undefined;
    }
    if (link && token === undefined) throw new Error('account_sign_in_required');
    const authorization: Record<string, string> = token === undefined ? {} : { authorization: `Device ${token}` };
    const challenge = await apiRequest<{ data: { id: string; nonce: string } }>('/api/v1/accounts/challenge', {
      method: 'POST',
      headers: { 'content-type': 'application/json', ...authorization },
      body: JSON.stringify({ deviceId: await client.deviceId() }),
    }, exactly);
    const prepare = async (credential: AccountCredential): Promise<VerifiedSignIn> => {
      let response: unknown;
      try {
        response = await apiRequest('/api/v1/accounts/sign-in', {
          method: 'POST',
          headers: { 'content-type': 'application/json', ...authorization },
          body: JSON.stringify({ method: credential.method, proof: credential.proof, challengeId: challenge.data.id, link }),
        }, exactly);
      } catch (error) {
        if (error instanceof ApiError && error.messageKey === 'account.identityConflict') throw new Error('account_identity_conflict', { cause: error });
        throw error;
      }
      const { identity } = parseSessionResponse(response).data;
      return {
        verifiedSession: response,
        accountId: identity.id,
        ...(identity.role === undefined ? {} : { role: identity.role }),
        ...(stored === null ? {} : { previousAccountId: stored.id }),
        commit: async () => {
          await client.saveSession(response);
        },
      };
    };
    return { nonce: challenge.data.nonce, ...(token === undefined ? {} : { deviceAccessToken: token }), prepare };
  }

  // The Google proof a Drive authorization captured, and the sign-in made of it once.
  let captured: { accountId: string; attempt: AccountSignInAttempt; proof: string; signedIn?: Promise<VerifiedSignIn> } | undefined;

  /**
   * Starts a sign-in whose nonce a Drive authorization carries; `complete` keeps the Google proof of the
   * connected account for `authenticateAdministratorCloud`.
   */
  async function prepareDriveAdministratorProof(): Promise<{ nonce: string; complete(connection: { accountId: string }, proof: { idToken?: string }): void } | undefined> {
    captured = undefined;
    let attempt: AccountSignInAttempt;
    try {
      attempt = await beginAccountSignIn(false, true);
    } catch {
      return undefined;
    }
    return {
      nonce: await nonceHash(attempt.nonce),
      complete(connection, { idToken }) {
        if (idToken !== undefined && idToken !== '') captured = { accountId: connection.accountId, attempt, proof: idToken };
      },
    };
  }

  /**
   * A sign-in for the cloud account of a library: for Drive with the proof its authorization captured
   * (once per proof), for iCloud with Apple.
   */
  async function authenticateAdministratorCloud(provider: 'google-drive' | 'icloud', providerAccountId: string, link = false): Promise<VerifiedSignIn> {
    if (provider === 'google-drive') {
      const proof = captured;
      if (proof === undefined || proof.accountId !== providerAccountId) throw new Error('account_sign_in_required');
      proof.signedIn ??= proof.attempt.prepare({ method: 'google', proof: proof.proof });
      try {
        return await proof.signedIn;
      } catch (error) {
        proof.signedIn = undefined;
        throw error;
      }
    }
    const attempt = await beginAccountSignIn(link, !link);
    const credential = await adapter.authenticate('apple', attempt.nonce, attempt.deviceAccessToken === undefined ? {} : { deviceAccessToken: attempt.deviceAccessToken });
    return attempt.prepare(credential);
  }

  /**
   * Runs `signIn` and, with a binding, has the backend verify it for the signed-in library; answers
   * the switch to the verified session. Nothing is stored until its `commit`, which fails with
   * "session_changed" when another window switched the library after the sign-in began.
   */
  async function prepareCloudSignIn(signIn: () => Promise<unknown>, binding?: { provider: 'google-drive' | 'icloud'; providerAccountId: string }): Promise<PreparedIdentity> {
    const baseline = await client.switchBaseline();
    const response = await signIn();
    if (binding !== undefined) {
      const wire: CloudBinding = { provider: providerWireName(binding.provider) as CloudBinding['provider'], providerAccountId: binding.providerAccountId };
      await verifyCloudBinding(wire, parseSessionResponse(response).data.session.accessToken);
    }
    return client.prepareSwitch(response, baseline);
  }

  /** Before iCloud is connected, the administrator library's account must hold an Apple sign-in. */
  async function ensureAdministratorAppleIdentity(): Promise<void> {
    const stored = await client.getStoredIdentity();
    if (stored?.role !== 'admin') return;
    const session = await client.loadDeviceSession();
    if (session !== null && hasAppleSignIn(await fetchAccount(session.accessToken))) return;
    if ((await client.getStoredIdentity())?.id !== stored.id) throw new Error('session_changed');
    const verified = await authenticateAdministratorCloud('icloud', '', true);
    if (verified.role !== 'admin' || verified.accountId !== stored.id) throw new Error('account_identity_conflict');
  }

  return { beginAccountSignIn, authenticateAdministratorCloud, prepareCloudSignIn, ensureAdministratorAppleIdentity, prepareDriveAdministratorProof };
}
