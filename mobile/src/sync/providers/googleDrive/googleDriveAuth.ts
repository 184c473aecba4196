// The Drive authorization on the device: the current access token, its expiry and the connected Google
// account in the credential storage, renewed through the backend shortly before it expires. No Google
// refresh token is kept on the device.
import { ApiError } from '@/api';
import { isRecord } from '@/records/checks';
import type { StringStore } from '@/storage';
import { SyncError } from '../../errors';
import type { ConnectionStatus } from '../../providerContract';
import type { GoogleDriveAuthorization } from './driveTransport';

/** Google's published scope of the Drive application-data folder. */
export const GOOGLE_DRIVE_APPDATA_SCOPE = 'https://www.googleapis.com/auth/drive.appdata';
/** Where the desktop adapter keeps its session. */
export const DESKTOP_SESSION_KEY = 'sync.google-drive.desktop-session';
/** Where a recovery ticket from Google's answer is kept for library recovery. */
export const GOOGLE_RECOVERY_TICKET_KEY = 'identity.google-recovery-ticket';
/** A token is used only while it has more than this left. */
export const TOKEN_EXPIRY_MARGIN_MS = 30_000;

/** The connected Google account. */
export interface GoogleDriveConnection {
  readonly accountId: string;
  readonly email?: string;
}

/** The stored Drive session. */
export interface StoredDriveSession {
  readonly accessToken: string;
  readonly expiresAt: number;
  readonly connection: GoogleDriveConnection;
}

/** The administrator proof a Drive connection may carry (see the account sign-in). */
export interface DriveAdministratorProof {
  readonly nonce: string;
  complete(connection: GoogleDriveConnection, proof: { idToken?: string }): void;
}

/** What the desktop adapter runs on; the application passes the backend client and the browser flow. */
export interface GoogleDriveAuthEnvironment extends StoredDriveEnvironment {
  /** The browser authorization with purpose "drive": the complete poll data. */
  authorize(nonce?: string): Promise<{ access?: unknown }>;
  prepareAdministratorProof?(): Promise<DriveAdministratorProof | undefined>;
}

/**
 * Checks a backend token answer against the account expected (when given) and answers its expiry in
 * milliseconds.
 */
export function validateGoogleAccess(answer: unknown, expectedAccountId?: string): number {
  const access = isRecord(answer) ? answer : {};
  if (expectedAccountId !== undefined && typeof access.accountId === 'string' && access.accountId !== expectedAccountId) {
    throw new SyncError('account-mismatch', 'Google token belongs to another account');
  }
  const expiresAt = typeof access.expiresAt === 'string' ? Date.parse(access.expiresAt) : Number.NaN;
  if (!Number.isFinite(expiresAt) || typeof access.accessToken !== 'string' || access.accessToken === ''
    || typeof access.accountId !== 'string' || access.accountId === '') {
    throw new SyncError('corrupt-remote-data', 'Invalid Google token response');
  }
  return expiresAt;
}

/** A renewal failure as the controller reads it. */
export function googleTokenRefreshError(error: unknown): SyncError {
  if (error instanceof SyncError) return error;
  const message = 'Google token refresh failed';
  if (error instanceof ApiError) {
    if (error.status === 401) return new SyncError('authentication-required', message, undefined, error);
    if (error.status === 403) return new SyncError('permission-revoked', message, undefined, error);
    if (error.status === 429) return new SyncError('rate-limited', message, undefined, error);
    return new SyncError('provider-unavailable', message, undefined, error);
  }
  // fetch fails with a TypeError when the request never got an answer.
  if (error instanceof TypeError) return new SyncError('network-unavailable', message, undefined, error);
  return new SyncError('provider-unavailable', message, undefined, error);
}

function parseSession(text: string | null): StoredDriveSession | undefined {
  if (text === null) return undefined;
  try {
    const value: unknown = JSON.parse(text);
    if (isRecord(value) && typeof value.accessToken === 'string' && typeof value.expiresAt === 'number'
      && isRecord(value.connection) && typeof value.connection.accountId === 'string') {
      return value as unknown as StoredDriveSession;
    }
  } catch {
    // not JSON: dropped below
  }
  return undefined;
}

const connectionOf = (access: Record<string, unknown>): GoogleDriveConnection => ({
  accountId: access.accountId as string,
  ...(typeof access.email === 'string' ? { email: access.email } : {}),
});

const reconnect = () => new SyncError('authentication-required', 'Reconnect Google Drive to continue syncing');

/** What both adapters share: the stored session, its renewal through the backend, disconnection. */
export interface StoredDriveEnvironment {
  readonly credentials: StringStore;
  /** POST "/api/v1/oauth/google/token" with device authorization: the answer's `data`. */
  renew(): Promise<unknown>;
  /** DELETE "/api/v1/oauth/google" with device authorization. */
  revoke(): Promise<void>;
  /** Whether a device identity session can be restored. */
  hasDeviceSession(): Promise<boolean>;
  /** Runs a renewal under a lock shared by the windows (the web adapter's); none runs it directly. */
  withRenewalLock?<T>(operation: () => Promise<T>): Promise<T>;
  readonly now?: () => number;
}

/**
 * The session side of a Drive authorization: the stored token, renewed through the backend shortly
 * before it expires. `keepConnection` keeps the stored account on renewal (desktop); otherwise the
 * renewal answer's account is stored (web).
 */
export abstract class StoredDriveAuthorization implements GoogleDriveAuthorization {
  protected readonly now: () => number;

  constructor(
    protected readonly store: StoredDriveEnvironment,
    private readonly sessionKey: string,
    private readonly keepConnection: boolean,
  ) {
    this.now = store.now ?? Date.now;
  }

  abstract connect(): Promise<GoogleDriveConnection>;

  async getConnectionStatus(): Promise<ConnectionStatus> {
    const session = await this.readSession();
    if (session === undefined) return { kind: 'disconnected' };
    if (!this.usable(session)) {
      try {
        await this.refreshAccessToken(session.accessToken);
      } catch (error) {
        const mapped = googleTokenRefreshError(error);
        if (mapped.code === 'authentication-required' || mapped.code === 'permission-revoked') {
          return { kind: 'action-required', reason: mapped.code };
        }
        throw mapped;
      }
    }
    return { kind: 'connected', accountId: session.connection.accountId };
  }

  async disconnect(): Promise<void> {
    try {
      if (await this.store.hasDeviceSession()) await this.store.revoke();
    } finally {
      await this.store.credentials.remove(this.sessionKey);
    }
  }

  async getAccessToken(): Promise<string> {
    const session = await this.readSession();
    if (session === undefined) throw reconnect();
    if (this.usable(session)) return session.accessToken;
    return this.refreshAccessToken(session.accessToken);
  }

  refreshAccessToken(previous: string): Promise<string> {
    const renewal = () => this.renewAfter(previous);
    return this.store.withRenewalLock === undefined ? renewal() : this.store.withRenewalLock(renewal);
  }

  /** Stores the access a connection answered, with its recovery ticket; answers the connection. */
  protected async storeAccess(access: Record<string, unknown>): Promise<GoogleDriveConnection> {
    await this.keepRecoveryTicket(access);
    const expiresAt = validateGoogleAccess(access);
    const connection = connectionOf(access);
    await this.writeSession({ accessToken: access.accessToken as string, expiresAt, connection });
    return connection;
  }

  private async renewAfter(previous: string): Promise<string> {
    const session = await this.readSession();
    if (session === undefined) throw reconnect();
    // Another caller renewed it meanwhile.
    if (session.accessToken !== previous && this.usable(session)) return session.accessToken;
    let answer: unknown;
    try {
      answer = await this.store.renew();
    } catch (error) {
      throw googleTokenRefreshError(error);
    }
    const expiresAt = validateGoogleAccess(answer, session.connection.accountId);
    const access = answer as Record<string, unknown>;
    await this.keepRecoveryTicket(access);
    const accessToken = access.accessToken as string;
    await this.writeSession({ accessToken, expiresAt, connection: this.keepConnection ? session.connection : connectionOf(access) });
    return accessToken;
  }

  private usable(session: StoredDriveSession): boolean {
    return session.expiresAt - TOKEN_EXPIRY_MARGIN_MS > this.now();
  }

  private async readSession(): Promise<StoredDriveSession | undefined> {
    const text = await this.store.credentials.get(this.sessionKey);
    const session = parseSession(text);
    if (session === undefined && text !== null) await this.store.credentials.remove(this.sessionKey);
    return session;
  }

  private writeSession(session: StoredDriveSession): Promise<void> {
    return this.store.credentials.set(this.sessionKey, JSON.stringify(session));
  }

  private async keepRecoveryTicket(access: Record<string, unknown>): Promise<void> {
    if (typeof access.recoveryTicket !== 'string' || typeof access.accountId !== 'string') return;
    await this.store.credentials.set(GOOGLE_RECOVERY_TICKET_KEY, JSON.stringify({ accountId: access.accountId, ticket: access.recoveryTicket }));
  }
}

/** The desktop adapter: authorization in the system browser through the backend. */
export class GoogleDriveDesktopAuthAdapter extends StoredDriveAuthorization {
  constructor(private readonly environment: GoogleDriveAuthEnvironment) {
    super(environment, DESKTOP_SESSION_KEY, true);
  }

  async connect(): Promise<GoogleDriveConnection> {
    const proof = await this.environment.prepareAdministratorProof?.();
    let result: { access?: unknown };
    try {
      result = await this.environment.authorize(proof?.nonce);
    } catch (error) {
      // Google's refusal travels as the sync error it stands for.
      if (error instanceof Error && error.name === 'GoogleAuthorizationFailedError') {
        throw new SyncError('authentication-required', error.message, undefined, error);
      }
      throw error;
    }
    if (!isRecord(result.access)) throw new Error('Invalid Google Drive authorization result');
    const connection = await this.storeAccess(result.access);
    proof?.complete(connection, typeof result.access.accountProof === 'string' ? { idToken: result.access.accountProof } : {});
    return connection;
  }
}
