// Apple sign-in through the system browser: the backend starts an authorization, the browser shows
// Apple's page, and this window polls the backend until the authorization is complete.
import { apiRequest, apiFetch } from '@/api';
import { invoke } from '@/shell';
import { beginExternalAuthentication } from './externalAuthentication';

/** Longest time a browser authorization is waited for. */
export const BROWSER_AUTHORIZATION_LIMIT_MS = 180_000;
/** Pause between two polls. */
export const AUTHORIZATION_POLL_MS = 2_000;
const DELETE_TIMEOUT_MS = 5_000;

/** What the flow runs on; tests replace the browser. */
export interface BrowserAuthorizationOptions {
  readonly openBrowser?: (url: string) => Promise<void>;
  readonly now?: () => number;
}

interface StartAnswer {
  data: { id: string; authorizationUrl: string; expiresAt: string; recoveryToken?: string };
}
interface PollAnswer {
  data: { status: string; proof?: string };
}

const openInBrowser = async (url: string) => {
  await invoke('apple_oauth_open_browser', { url });
};

/** Resolves after `ms`, or rejects with `cancelled()` once `signal` aborts. */
export function pause(ms: number, signal: AbortSignal, cancelled: () => Error = () => new Error('account_login_cancelled')): Promise<void> {
  return new Promise((resolve, reject) => {
    if (signal.aborted) {
      reject(cancelled());
      return;
    }
    const timer = setTimeout(() => {
      signal.removeEventListener('abort', onAbort);
      resolve();
    }, ms);
    const onAbort = () => {
      clearTimeout(timer);
      reject(cancelled());
    };
    signal.addEventListener('abort', onAbort, { once: true });
  });
}

/**
 * Runs an Apple authorization for `nonceHash` in the browser and answers its proof. With a device
 * token it runs for that device's identity; without, on the recovery path. The window's one external
 * authentication slot is held meanwhile, and the authorization is deleted on the backend in every case.
 */
export async function authorizeAppleInBrowser(nonceHash: string, deviceAccessToken?: string, options: BrowserAuthorizationOptions = {}): Promise<string> {
  const now = options.now ?? Date.now;
  const controller = new AbortController();
  const end = beginExternalAuthentication(() => controller.abort());
  const timer = setTimeout(() => controller.abort(), BROWSER_AUTHORIZATION_LIMIT_MS);
  const base = deviceAccessToken === undefined ? '/api/v1/oauth/apple/recovery/authorizations' : '/api/v1/oauth/apple/authorizations';
  let id: string | undefined;
  let recoveryToken: string | undefined;
  const headers = (): Record<string, string> => {
    if (deviceAccessToken !== undefined) return { authorization: `Device ${deviceAccessToken}` };
    return recoveryToken === undefined ? {} : { authorization: `Recovery ${recoveryToken}` };
  };
  const exactly = { authenticated: false, retryAuthentication: false } as const;
  try {
    const started = await apiRequest<StartAnswer>(base, {
      method: 'POST', headers: { 'content-type': 'application/json', ...headers() }, body: JSON.stringify({ nonce: nonceHash }), signal: controller.signal,
    }, exactly);
    ({ id, recoveryToken } = started.data);
    if (controller.signal.aborted) throw new Error('account_login_cancelled');
    const deadline = Math.min(Date.parse(started.data.expiresAt), now() + BROWSER_AUTHORIZATION_LIMIT_MS);
    if (!Number.isFinite(deadline)) throw new Error('account_login_failed');
    await (options.openBrowser ?? openInBrowser)(started.data.authorizationUrl);
    while (now() < deadline) {
      if (controller.signal.aborted) throw new Error('account_login_cancelled');
      const poll = await apiRequest<PollAnswer>(`${base}/${id}`, { headers: headers(), signal: controller.signal }, exactly);
      if (poll.data.status === 'complete' && typeof poll.data.proof === 'string') return poll.data.proof;
      if (poll.data.status === 'failed') throw new Error('account_login_failed');
      await pause(AUTHORIZATION_POLL_MS, controller.signal);
    }
    throw new Error('account_login_failed');
  } catch (error) {
    // A request cut short by the cancel is the cancel.
    if (controller.signal.aborted && error instanceof Error && error.name === 'AbortError') throw new Error('account_login_cancelled');
    throw error;
  } finally {
    clearTimeout(timer);
    if (id !== undefined) {
      await apiFetch(`${base}/${id}`, { method: 'DELETE', headers: headers(), signal: AbortSignal.timeout(DELETE_TIMEOUT_MS) }, exactly).catch(() => undefined);
    }
    end();
  }
}
