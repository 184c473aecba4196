import { apiRequest } from '@/api';
import type { DeviceSession } from './deviceSession';
import { BOOTSTRAP_REQUEST_KEY, IDENTITY_BOOTSTRAP_LOCK, NEW_LIBRARY_KEY_PREFIX } from './identityKeys';
import type { LibraryIdentity } from './libraryIdentity';

/** Options of a bootstrap. */
export interface BootstrapOptions {
  /** Create a new library (replacing the current identity unless it is a provisional, non-administrator one). */
  newLibrary?: boolean;
}

/**
 * Answers the device's identity, creating a new library identity only when `newLibrary` asks for
 * it. Without that flag it never calls the backend and fails with "account_sign_in_required" on a
 * device that knows no identity. Retries of the same creation carry the same idempotency key.
 */
export function createBootstrap(store: DeviceSession): (options?: BootstrapOptions) => Promise<LibraryIdentity> {
  return (options = {}) => store.environment.withOperationLock(IDENTITY_BOOTSTRAP_LOCK, async () => {
    const newLibrary = options.newLibrary === true;
    const session = await store.loadDeviceSession();
    if (session !== null && (!newLibrary || (session.identity.status === 'provisional' && session.identity.role !== 'admin'))) {
      return session.identity;
    }
    const known = await store.getStoredIdentity();
    if (!newLibrary) {
      if (known !== null) return known;
      throw new Error('account_sign_in_required');
    }
    const keyPreference = known !== null ? `${NEW_LIBRARY_KEY_PREFIX}${known.id}` : BOOTSTRAP_REQUEST_KEY;
    const idempotencyKey = await store.idempotencyKey(keyPreference);
    const response = await apiRequest('/api/v1/identity/bootstrap', {
      method: 'POST',
      headers: { 'content-type': 'application/json', 'idempotency-key': idempotencyKey },
      body: JSON.stringify({ deviceId: await store.deviceId() }),
    }, { authenticated: false });
    const identity = await store.saveSession(response, session?.accessToken ?? null);
    // The device-wide bootstrap key stays; a replacement's key is spent once it succeeded.
    if (known !== null) await store.environment.preferences.remove(keyPreference);
    return identity;
  });
}
