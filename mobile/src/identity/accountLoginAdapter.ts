// Obtains an Apple or Google proof for a server nonce: inside the shell only; the nonce itself never
// leaves this window, only its SHA-256 hex.
import { invoke, isInsideShell } from '@/shell';
import { authorizeAppleInBrowser, type BrowserAuthorizationOptions } from './appleBrowserAuthorization';
import { authorizeGoogleInBrowser } from './googleBrowserAuthorization';
import { nonceHash } from './nonceHash';

/** A sign-in method of an account. */
export type AccountSignInMethod = 'apple' | 'google';

/** A proof of an Apple or Google sign-in. */
export interface AccountCredential {
  readonly method: AccountSignInMethod;
  readonly proof: string;
}

/** What the adapter runs on; tests replace the shell and the browser. */
export interface AccountLoginEnvironment extends BrowserAuthorizationOptions {
  readonly insideShell?: () => boolean;
  readonly directDistribution?: () => boolean;
  readonly nativeSignIn?: (nonceHash: string) => Promise<unknown>;
}

const directDistributionFlag = () => (globalThis as Record<string, unknown>).__TAVRIN_DIRECT_DISTRIBUTION__ === true;
const nativeAppleSignIn = (hash: string) => invoke('account_auth_request', { nonce: hash });

/** The login adapter over `environment` (the application's: the real shell and browser). */
export function createAccountLoginAdapter(environment: AccountLoginEnvironment = {}) {
  const insideShell = environment.insideShell ?? isInsideShell;
  return {
    availableMethods(): AccountSignInMethod[] {
      return insideShell() ? ['apple', 'google'] : [];
    },
    async authenticate(method: AccountSignInMethod, nonce: string, options: { deviceAccessToken?: string } = {}): Promise<AccountCredential> {
      if (!insideShell()) throw new Error('account_login_unavailable');
      const hash = await nonceHash(nonce);
      if (method === 'google') {
        const result = await authorizeGoogleInBrowser({
          purpose: 'login', nonce: hash, ...(options.deviceAccessToken === undefined ? {} : { deviceAccessToken: options.deviceAccessToken }),
        }, environment);
        if (typeof result.proof !== 'string' || result.proof === '') throw new Error('account_login_failed');
        return { method, proof: result.proof };
      }
      if ((environment.directDistribution ?? directDistributionFlag)()) {
        return { method, proof: await authorizeAppleInBrowser(hash, options.deviceAccessToken, environment) };
      }
      const reply = await (environment.nativeSignIn ?? nativeAppleSignIn)(hash) as { ok?: unknown; value?: unknown } | null;
      if (reply?.ok !== true || typeof reply.value !== 'string' || reply.value === '') throw new Error('account_login_failed');
      return { method, proof: reply.value };
    },
  };
}

/** The application's login adapter. */
export const accountLoginAdapter = createAccountLoginAdapter();

export type AccountLoginAdapter = ReturnType<typeof createAccountLoginAdapter>;
