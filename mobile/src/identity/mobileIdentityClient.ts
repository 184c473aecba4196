import { apiFetch } from '@/api';
import type { StringStore } from '@/storage';
import { createAccountDeletion } from './accountDeletion';
import { createBootstrap, type BootstrapOptions } from './bootstrap';
import { createDeviceReset, type DeviceReset, type DeviceResetEnvironment, type DeviceResetRequest } from './deviceReset';
import { createDeviceSession, type DeviceSession, type IdentityEnvironment } from './deviceSession';
import type { LibraryIdentity, StoredSession } from './libraryIdentity';
import { prepareCurrentIdentity, prepareIdentitySwitch, readSwitchBaseline, type PreparedIdentity, type SwitchBaseline } from './preparedIdentity';
import { createSessionRefresher, type SessionRefresher } from './sessionRefresh';
import { createSessionTokens, type SessionTokens } from './sessionTokens';
import type { LibraryRecoveryRecord, RecoveryProvider } from './libraryRecovery';
import { createRecoveryRequests, type AdministratorCloudSignIn, type DeletionCancellation } from './recoveryRequests';

/** Everything the device identity runs on. */
export type MobileIdentityEnvironment = IdentityEnvironment & DeviceResetEnvironment;

export { providerWireName } from './providerWireName';

/**
 * The device identity client: the stored session and identity, the token functions the API client
 * uses, bootstrap, identity switches, account deletion and device reset, all over one environment.
 */
export class MobileIdentityClient {
  private readonly store: DeviceSession;
  private readonly refresher: SessionRefresher;
  private readonly tokens: SessionTokens;
  private readonly reset: DeviceReset;
  private readonly bootstrapIdentity: (options?: BootstrapOptions) => Promise<LibraryIdentity>;
  private readonly deleteAccount: () => Promise<void>;
  private readonly recovery: ReturnType<typeof createRecoveryRequests>;
  private administratorSignIn: AdministratorCloudSignIn | undefined;

  constructor(environment: MobileIdentityEnvironment) {
    this.store = createDeviceSession(environment);
    this.refresher = createSessionRefresher(this.store);
    this.bootstrapIdentity = createBootstrap(this.store);
    this.tokens = createSessionTokens(this.store, this.refresher, this.bootstrapIdentity);
    this.reset = createDeviceReset(environment);
    this.deleteAccount = createAccountDeletion(this.store, this.tokens, this.reset);
    this.recovery = createRecoveryRequests(this.store, this.tokens, () => this.refresher.lastDroppedGeneration(), () => this.administratorSignIn);
  }

  /** Installs the administrator sign-in that restoring the administrator library needs. */
  setAdministratorCloudSignIn(signIn: AdministratorCloudSignIn): void {
    this.administratorSignIn = signIn;
  }

  /** Binds a recovery secret kept in the cloud account to this device's library; the library becomes active. */
  bindRecovery(provider: RecoveryProvider, providerAccountId: string, recoverySecret: string): Promise<void> {
    return this.recovery.bindRecovery(provider, providerAccountId, recoverySecret);
  }

  /** Prepares the switch to the library of a cloud's recovery record; nothing is stored until its commit. */
  prepareRestore(record: LibraryRecoveryRecord, providerAccountId: string, cancelDeletion?: DeletionCancellation): Promise<PreparedIdentity> {
    return this.recovery.prepareRestore(record, providerAccountId, cancelDeletion);
  }

  /** Restores the library of a cloud's recovery record on this device. */
  restore(record: LibraryRecoveryRecord, providerAccountId: string): Promise<LibraryIdentity> {
    return this.recovery.restore(record, providerAccountId);
  }

  /** Whether a device session is stored. */
  async hasSession(): Promise<boolean> {
    return (await this.store.loadDeviceSession()) !== null;
  }

  /** The stored session after settling a pending switch, or null. */
  loadDeviceSession(): Promise<StoredSession | null> {
    return this.store.loadDeviceSession();
  }

  /** The identity of the stored session (remembered as a copy), else the remembered identity, else null. */
  getStoredIdentity(): Promise<LibraryIdentity | null> {
    return this.store.getStoredIdentity();
  }

  /**
   * Stores the session of a backend session answer and answers its identity. With
   * `expectedToken` (null: no session) it fails with "session_changed" when the stored token differs.
   */
  saveSession(response: unknown, expectedToken?: string | null): Promise<LibraryIdentity> {
    return this.store.saveSession(response, expectedToken);
  }

  /** The device UUID, created on first use. */
  deviceId(): Promise<string> {
    return this.store.deviceId();
  }

  /** The device's identity; with `newLibrary`, a new library identity (see `createBootstrap`). */
  bootstrap(options?: BootstrapOptions): Promise<LibraryIdentity> {
    return this.bootstrapIdentity(options);
  }

  /** The access-token provider of the API client. */
  ensureMobileIdentitySession(): Promise<string> {
    return this.tokens.ensureMobileIdentitySession();
  }

  /** The refresh handler of the API client: a new token, or null when the refusal must stand. */
  refreshDeviceSession(failedToken?: string): Promise<string | null> {
    return this.refresher.refreshDeviceSession(failedToken);
  }

  /** The start-up step "device session": the identity of a usable session, else null. */
  restoreMobileIdentitySession(): Promise<LibraryIdentity | null> {
    return this.tokens.restoreMobileIdentitySession();
  }

  /** A usable access token of exactly `identityId`, never `knownBadToken`; else a 401 `ApiError`. */
  getExistingMobileIdentityToken(identityId: string, knownBadToken?: string): Promise<string> {
    return this.tokens.getExistingMobileIdentityToken(identityId, knownBadToken);
  }

  /** The stored identity, else the result of a bootstrap without options. */
  async restoreCompletedMobileIdentity(): Promise<LibraryIdentity> {
    return (await this.store.getStoredIdentity()) ?? this.bootstrapIdentity();
  }

  /** Generation of the session dropped last after a refused refresh, for a later restore. */
  lastDroppedGeneration(): string | null {
    return this.refresher.lastDroppedGeneration();
  }

  /** A prepared switch to the stored session itself; fails with "session_changed" without one. */
  prepareCurrent(): Promise<PreparedIdentity> {
    return prepareCurrentIdentity(this.store);
  }

  /** The session a switch starts from; read it before a sign-in or request whose answer is switched to. */
  switchBaseline(): Promise<SwitchBaseline> {
    return readSwitchBaseline(this.store);
  }

  /**
   * A prepared switch to the verified session of a backend session answer (sign-in, recovery), over the
   * baseline read before the answer was asked for (else the session stored now).
   */
  prepareSwitch(response: unknown, baseline?: SwitchBaseline): Promise<PreparedIdentity> {
    return prepareIdentitySwitch(this.store, response, baseline);
  }

  /** Where the recovery service keeps a secret between its binding and the record's write: the credential storage. */
  recoveryDrafts(): StringStore {
    return this.store.environment.credentials;
  }

  /**
   * Checks with the backend that the cloud account may hold this library; an `ApiError` with
   * status 409 means it is bound to another library.
   */
  async verifyStoredLibraryCloudBinding(provider: string, providerAccountId: string): Promise<void> {
    await apiFetch('/api/v1/library/cloud-binding/verify', {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ provider, providerAccountId }),
    });
  }

  /** Deletes the account of the stored identity on the backend, then requests the device reset. */
  requestAccountDeletion(): Promise<void> {
    return this.deleteAccount();
  }

  /** Flags a device reset and reloads the page. */
  requestDeviceReset(options?: DeviceResetRequest): Promise<void> {
    return this.reset.requestDeviceReset(options);
  }

  /** Completes a pending device reset (start-up, before the providers mount). */
  completePendingDeviceReset(): Promise<void> {
    return this.reset.completePendingDeviceReset();
  }

  /** Deletes the font and resource file caches. */
  clearDeviceFileCaches(): Promise<void> {
    return this.reset.clearDeviceFileCaches();
  }
}
