// Google authorization through the system browser: the backend starts an authorization for a sign-in
// proof ("login") or Drive access ("drive"), the browser shows Google's page, and this window polls the
// backend until it is complete.
import { apiFetch, apiRequest } from '@/api';
import { invoke } from '@/shell';
import { AUTHORIZATION_POLL_MS, BROWSER_AUTHORIZATION_LIMIT_MS, type BrowserAuthorizationOptions, pause } from './appleBrowserAuthorization';
import { beginExternalAuthentication } from './externalAuthentication';

/** The writer closed or cancelled the authorization. */
export class GoogleDriveConnectionCancelledError extends Error {
  override readonly name = 'GoogleDriveConnectionCancelledError';
  constructor() {
    super('Google Drive connection was cancelled');
  }
}

/** Google refused the authorization; the sync error code it stands for travels with it. */
export class GoogleAuthorizationFailedError extends Error {
  override readonly name = 'GoogleAuthorizationFailedError';
  readonly code = 'authentication-required';
  constructor() {
    super('Google authorization failed. Try connecting again.');
  }
}

/** The device session functions the flow needs when no device token is given. */
export interface GoogleAuthorizationSession {
  restore(): Promise<unknown>;
  ensure(): Promise<string>;
}

let installedSession: GoogleAuthorizationSession | undefined;

/** Installs the page's device session functions (the device identity does this when it loads). */
export function setGoogleAuthorizationSession(session: GoogleAuthorizationSession): void {
  installedSession = session;
}

/** What a Google authorization is started for. */
export interface GoogleAuthorizationRequest {
  readonly purpose: 'login' | 'drive';
  readonly nonce?: string;
  readonly deviceAccessToken?: string;
}

/** The complete poll answer: `proof` for a sign-in, `access` for Drive. */
export interface GoogleAuthorizationResult {
  readonly status: 'complete';
  readonly proof?: string;
  readonly access?: unknown;
}

const DELETE_TIMEOUT_MS = 5_000;
const TIMED_OUT = 'Google authorization timed out';

const openInBrowser = async (url: string) => {
  await invoke('google_oauth_open_browser', { url });
};

/**
 * Runs a Google authorization in the browser and answers the complete poll data. Without a device token
 * it runs on the recovery path when the device has no usable session, else with the device session. The
 * window's one external authentication slot is held meanwhile, and the authorization is deleted on the
 * backend in every case.
 */
export async function authorizeGoogleInBrowser(
  request: GoogleAuthorizationRequest,
  options: BrowserAuthorizationOptions & { session?: GoogleAuthorizationSession } = {},
): Promise<GoogleAuthorizationResult> {
  const now = options.now ?? Date.now;
  const session = options.session ?? installedSession;
  const controller = new AbortController();
  let cancelled = false;
  let timedOut = false;
  const end = beginExternalAuthentication(() => {
    cancelled = true;
    controller.abort();
  });
  const timer = setTimeout(() => {
    timedOut = true;
    controller.abort();
  }, BROWSER_AUTHORIZATION_LIMIT_MS);
  let base = '/api/v1/oauth/google/authorizations';
  let id: string | undefined;
  let recoveryToken: string | undefined;
  let viaClient = false;
  const headers = (): Record<string, string> => {
    if (request.deviceAccessToken !== undefined) return { authorization: `Device ${request.deviceAccessToken}` };
    return recoveryToken === undefined ? {} : { authorization: `Recovery ${recoveryToken}` };
  };
  const flags = () => (viaClient ? {} : { authenticated: false, retryAuthentication: false });
  try {
    if (request.deviceAccessToken === undefined) {
      if (session === undefined || (await session.restore()) === null) {
        base = '/api/v1/oauth/google/recovery/authorizations';
      } else {
        await session.ensure();
        viaClient = true;
      }
    }
    const body = { purpose: request.purpose, ...(request.nonce === undefined ? {} : { nonce: request.nonce }) };
    const started = await apiRequest<{ data: { id: string; authorizationUrl: string; expiresAt: string; recoveryToken?: string } }>(base, {
      method: 'POST', headers: { 'content-type': 'application/json', ...headers() }, body: JSON.stringify(body), signal: controller.signal,
    }, flags());
    ({ id, recoveryToken } = started.data);
    await (options.openBrowser ?? openInBrowser)(started.data.authorizationUrl);
    const deadline = Math.min(Date.parse(started.data.expiresAt), now() + BROWSER_AUTHORIZATION_LIMIT_MS);
    if (!Number.isFinite(deadline)) throw new Error('Invalid Google authorization expiry');
    for (;;) {
      if (controller.signal.aborted) throw new GoogleDriveConnectionCancelledError();
      if (now() >= deadline) throw new Error(TIMED_OUT);
      const poll = await apiRequest<{ data: GoogleAuthorizationResult | { status: string } }>(
        `${base}/${id}`, { headers: headers(), signal: controller.signal }, flags(),
      );
      if (poll.data.status === 'complete') return poll.data as GoogleAuthorizationResult;
      if (poll.data.status === 'failed') throw new GoogleAuthorizationFailedError();
      await pause(AUTHORIZATION_POLL_MS, controller.signal, () => new GoogleDriveConnectionCancelledError());
    }
  } catch (error) {
    if (timedOut) throw new Error(TIMED_OUT, { cause: error });
    if (cancelled) throw new GoogleDriveConnectionCancelledError();
    throw error;
  } finally {
    clearTimeout(timer);
    if (id !== undefined) {
      await apiFetch(`${base}/${id}`, { method: 'DELETE', headers: headers(), signal: AbortSignal.timeout(DELETE_TIMEOUT_MS) }, flags())
        .catch(() => undefined);
    }
    end();
  }
}
