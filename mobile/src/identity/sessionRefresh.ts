import { ApiError, apiRequest } from '@/api';
import type { DeviceSession } from './deviceSession';
import { IDENTITY_REFRESH_LOCK } from './identityKeys';

/** Session refresh: the API client's refresh handler and the request behind it. */
export interface SessionRefresher {
  /**
   * Renews the session once. With `failedToken` (a token the backend refused) it answers null
   * when that token is no longer current or another window already replaced it, so a refusal
   * is never retried twice; without it, an already replaced token is simply taken.
   */
  refreshDeviceSession(failedToken?: string): Promise<string | null>;
  /** Generation of the session dropped last after a refused refresh (kept in memory only). */
  lastDroppedGeneration(): string | null;
}

/** Builds the refresher over the device session store. */
export function createSessionRefresher(store: DeviceSession): SessionRefresher {
  let droppedGeneration: string | null = null;

  const dropRefusedSession = (refusedToken: string) => store.withCommitLock(async (locked) => {
    const stored = await locked.readSession();
    if (stored === null || stored.accessToken !== refusedToken) return;
    await locked.rememberIdentity(stored.identity);
    await locked.removeSession();
    droppedGeneration = stored.generation;
  });

  const requestSessionRefresh = async (): Promise<string | null> => {
    const session = await store.loadDeviceSession();
    if (session === null) return null;
    try {
      const response = await apiRequest('/api/v1/sessions/refresh', {
        method: 'POST',
        headers: { 'content-type': 'application/json' },
        body: JSON.stringify({ refreshToken: session.refreshToken }),
      }, { authenticated: false, retryAuthentication: false });
      await store.saveSession(response, session.accessToken);
      return (await store.loadDeviceSession())?.accessToken ?? null;
    } catch (error) {
      const current = await store.loadDeviceSession();
      if (current !== null && current.accessToken !== session.accessToken) return current.accessToken;
      // A refused refresh token ends the session; the identity stays known. Other failures keep it for the next try.
      if (error instanceof ApiError && (error.status === 401 || error.status === 403)) await dropRefusedSession(session.accessToken);
      return null;
    }
  };

  return {
    async refreshDeviceSession(failedToken) {
      const before = await store.loadDeviceSession();
      if (failedToken !== undefined && failedToken !== before?.accessToken) return null;
      return store.environment.withOperationLock(IDENTITY_REFRESH_LOCK, async () => {
        const now = await store.loadDeviceSession();
        if ((now?.accessToken ?? null) !== (before?.accessToken ?? null)) {
          return failedToken !== undefined ? null : now?.accessToken ?? null;
        }
        const token = await requestSessionRefresh();
        if (failedToken !== undefined && (await store.loadDeviceSession())?.identity.id !== before?.identity.id) return null;
        return token;
      });
    },
    lastDroppedGeneration: () => droppedGeneration,
  };
}
