// Account sign-in: a server challenge, a proof for its nonce, and the sign-in that turns the proof
// into a verified session the device can switch to.
import { ApiError, apiRequest } from '@/api';
import { fetchAccount, hasAppleSignIn, verifyCloudBinding, type CloudBinding } from './accountApi';
import type { AccountCredential, AccountLoginAdapter } from './accountLoginAdapter';
import type { MobileIdentityClient } from './mobileIdentityClient';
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

  /** An Apple sign-in for the iCloud account of a library (the Drive form arrives with its provider). */
  async function authenticateAdministratorCloud(provider: 'google-drive' | 'icloud', _providerAccountId: string, link = false): Promise<VerifiedSignIn> {
    // seam: the Drive sign-in reuses the proof captured by the Google Drive authorization, which arrives with that provider.
    if (provider === 'google-drive') throw new Error('account_sign_in_required');
    const attempt = await beginAccountSignIn(link, !link);
    const credential = await adapter.authenticate('apple', attempt.nonce, attempt.deviceAccessToken === undefined ? {} : { deviceAccessToken: attempt.deviceAccessToken });
    return attempt.prepare(credential);
  }

  /**
   * Runs `signIn` and, with a binding, has the backend verify it for the signed-in library; answers
   * the switch to the verified session. Nothing is stored until its `commit`.
   */
  async function prepareCloudSignIn(signIn: () => Promise<unknown>, binding?: { provider: 'google-drive' | 'icloud'; providerAccountId: string }): Promise<PreparedIdentity> {
    const response = await signIn();
    if (binding !== undefined) {
      const wire: CloudBinding = { provider: providerWireName(binding.provider) as CloudBinding['provider'], providerAccountId: binding.providerAccountId };
      await verifyCloudBinding(wire, parseSessionResponse(response).data.session.accessToken);
    }
    return client.prepareSwitch(response);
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

  return { beginAccountSignIn, authenticateAdministratorCloud, prepareCloudSignIn, ensureAdministratorAppleIdentity };
}
