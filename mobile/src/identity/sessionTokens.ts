import type { BootstrapOptions } from './bootstrap';
import type { DeviceSession } from './deviceSession';
import { authenticationRequiredError, translatedError } from './identityMessages';
import { isSessionUsable, type LibraryIdentity } from './libraryIdentity';
import type { SessionRefresher } from './sessionRefresh';

/** The token side of the device session: what the API client and start-up ask of it. */
export interface SessionTokens {
  /** The access token of every authenticated request; renews a nearly expired session first. */
  ensureMobileIdentitySession(): Promise<string>;
  /** The start-up step "device session": the identity of a usable (possibly renewed) session, else null. */
  restoreMobileIdentitySession(): Promise<LibraryIdentity | null>;
  /** A usable access token of exactly `identityId`; `knownBadToken` is never handed out. */
  getExistingMobileIdentityToken(identityId: string, knownBadToken?: string): Promise<string>;
}

/** Builds the token functions over the store, its refresher and the bootstrap. */
export function createSessionTokens(
  store: DeviceSession,
  refresher: SessionRefresher,
  bootstrap: (options?: BootstrapOptions) => Promise<LibraryIdentity>,
): SessionTokens {
  const now = store.environment.now;
  return {
    async ensureMobileIdentitySession() {
      const session = await store.loadDeviceSession();
      if (session !== null && isSessionUsable(session, now())) return session.accessToken;
      if (session !== null) {
        const renewed = await refresher.refreshDeviceSession();
        if (renewed !== null) return renewed;
        if ((await store.loadDeviceSession()) !== null) throw translatedError('appMessages.message069');
      }
      await bootstrap();
      const prepared = await store.loadDeviceSession();
      if (prepared === null) throw translatedError('appMessages.message070');
      return prepared.accessToken;
    },

    async restoreMobileIdentitySession() {
      const session = await store.loadDeviceSession();
      if (session === null) return null;
      if (isSessionUsable(session, now())) return session.identity;
      const renewed = await refresher.refreshDeviceSession();
      return renewed === null ? null : (await store.loadDeviceSession())?.identity ?? null;
    },

    async getExistingMobileIdentityToken(identityId, knownBadToken) {
      const session = await store.loadDeviceSession();
      if (session === null || session.identity.id !== identityId) throw authenticationRequiredError();
      if (knownBadToken !== undefined && session.accessToken === knownBadToken) await refresher.refreshDeviceSession(knownBadToken);
      else if (!isSessionUsable(session, now())) await refresher.refreshDeviceSession(session.accessToken);
      const current = await store.loadDeviceSession();
      if (current === null || current.identity.id !== identityId || current.accessToken === knownBadToken
        || !(Date.parse(current.expiresAt) > now())) {
        throw authenticationRequiredError();
      }
      return current.accessToken;
    },
  };
}
