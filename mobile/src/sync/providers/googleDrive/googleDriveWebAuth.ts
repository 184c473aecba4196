// The Drive authorization in a plain browser: Google's identity client in a pop-up with the code flow,
// the code exchanged by the backend, renewals serialised across windows by a named lock.
import { SyncError } from '../../errors';
import { GoogleDriveConnectionCancelledError } from '@/identity';
import {
  GOOGLE_DRIVE_APPDATA_SCOPE, type GoogleDriveConnection, type StoredDriveEnvironment, StoredDriveAuthorization,
} from './googleDriveAuth';

/** Where the web adapter keeps its session. */
export const WEB_SESSION_KEY = 'sync.google-drive.web-session';
/** The named lock of renewals. */
export const GOOGLE_TOKEN_REFRESH_LOCK = 'tavrin.google-token:refresh';
/** How long the pop-up may take. */
export const WEB_AUTHORIZATION_LIMIT_MS = 300_000;
/** How long Google's client script may take to load. */
export const GOOGLE_SCRIPT_LIMIT_MS = 15_000;
/** Google's identity client script. */
export const GOOGLE_IDENTITY_SCRIPT = 'https://accounts.google.com/gsi/client';

/** The part of Google's identity client the adapter uses. */
export interface GoogleIdentityServices {
  accounts: {
    oauth2: {
      initCodeClient(config: {
        client_id: string;
        scope: string;
        ux_mode: 'popup';
        prompt: 'consent';
        callback(response: { code?: string; error?: string; error_description?: string }): void;
        error_callback(error: { type?: string; message?: string }): void;
      }): { requestCode(): void };
    };
  };
}

/** What the web adapter runs on. */
export interface GoogleDriveWebAuthEnvironment extends StoredDriveEnvironment {
  readonly webClientId?: string;
  /** Google's identity client (loading it when needed). */
  loadIdentityServices(): Promise<GoogleIdentityServices>;
  /** POST the code to the callback path (the device one when `withDevice`): the answer's `data`. */
  exchangeCode(body: { code: string; redirectUri: string }, withDevice: boolean): Promise<unknown>;
  /** The page's origin, when there is a page. */
  origin(): string | undefined;
}

const unavailable = (message: string) => new SyncError('provider-unavailable', message);

/**
 * Loads Google's identity client once: the global client when present, else the script (reused when
 * already added), waiting at most 15 seconds.
 */
export function loadGoogleIdentityServices(scope: typeof globalThis = globalThis): Promise<GoogleIdentityServices> {
  const existing = (scope as { google?: GoogleIdentityServices }).google;
  if (existing?.accounts?.oauth2 !== undefined) return Promise.resolve(existing);
  const page = (scope as { document?: Document }).document;
  if (page === undefined) return Promise.reject(unavailable('Google Drive web authentication requires a browser'));
  return new Promise((resolve, reject) => {
    let script = page.querySelector<HTMLScriptElement>(`script[src="${GOOGLE_IDENTITY_SCRIPT}"]`);
    if (script === null) {
      script = page.createElement('script');
      script.src = GOOGLE_IDENTITY_SCRIPT;
      script.async = true;
      page.head.appendChild(script);
    }
    const element = script;
    const timer = setTimeout(() => {
      element.remove();
      reject(new SyncError('network-unavailable', 'Google authentication loading timed out'));
    }, GOOGLE_SCRIPT_LIMIT_MS);
    element.addEventListener('load', () => {
      clearTimeout(timer);
      const loaded = (scope as { google?: GoogleIdentityServices }).google;
      if (loaded?.accounts?.oauth2 === undefined) reject(unavailable('Google authentication did not initialize'));
      else resolve(loaded);
    }, { once: true });
    element.addEventListener('error', () => {
      clearTimeout(timer);
      element.remove();
      reject(unavailable('Google authentication could not be loaded'));
    }, { once: true });
  });
}

/** The web adapter: Google's pop-up, the backend's code exchange. */
export class GoogleDriveWebAuthAdapter extends StoredDriveAuthorization {
  constructor(private readonly environment: GoogleDriveWebAuthEnvironment) {
    super(environment, WEB_SESSION_KEY, false);
    // Google's script is fetched ahead, so the pop-up can open within the writer's click.
    if (environment.webClientId !== undefined) environment.loadIdentityServices().catch(() => undefined);
  }

  async connect(): Promise<GoogleDriveConnection> {
    const clientId = this.environment.webClientId;
    if (clientId === undefined || clientId === '') throw unavailable('Google Drive OAuth is not configured');
    const code = await this.requestCode(clientId);
    const origin = this.environment.origin();
    if (origin === undefined || origin === '') throw unavailable('Google OAuth requires a browser origin');
    const answer = await this.environment.exchangeCode({ code, redirectUri: origin }, await this.environment.hasDeviceSession());
    if (typeof answer !== 'object' || answer === null) throw new SyncError('corrupt-remote-data', 'Invalid Google token response');
    return this.storeAccess(answer as Record<string, unknown>);
  }

  private async requestCode(clientId: string): Promise<string> {
    const services = await this.environment.loadIdentityServices();
    return new Promise<string>((resolve, reject) => {
      const timer = setTimeout(
        () => reject(unavailable('Google authorization did not finish within five minutes')),
        WEB_AUTHORIZATION_LIMIT_MS,
      );
      const settle = (outcome: () => void) => {
        clearTimeout(timer);
        outcome();
      };
      services.accounts.oauth2.initCodeClient({
        client_id: clientId,
        scope: GOOGLE_DRIVE_APPDATA_SCOPE,
        ux_mode: 'popup',
        prompt: 'consent',
        callback: (response) => settle(() => {
          if (typeof response.code === 'string' && response.code !== '') {
            resolve(response.code);
            return;
          }
          const message = response.error_description ?? 'Google Drive authorization was denied';
          reject(new SyncError(response.error === 'access_denied' ? 'permission-revoked' : 'authentication-required', message));
        }),
        error_callback: (error) => settle(() => {
          if (error.type === 'popup_closed') {
            reject(new GoogleDriveConnectionCancelledError());
            return;
          }
          const parts = [error.type, error.message].filter((part): part is string => typeof part === 'string' && part !== '');
          const message = parts.length > 0 ? parts.join(': ') : 'Google Drive authorization was cancelled';
          reject(new SyncError(error.type === 'popup_failed_to_open' ? 'provider-unavailable' : 'authentication-required', message));
        }),
      }).requestCode();
    });
  }
}
