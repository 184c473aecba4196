import { apiRequest } from '@/api';
import type { DeviceSession } from './deviceSession';
import type { DeviceReset } from './deviceReset';
import { DELETION_COMPLETED_KEY } from './identityKeys';
import { translatedError } from './identityMessages';
import type { SessionTokens } from './sessionTokens';

async function deleteIdentityOnBackend(tokens: SessionTokens, identityId: string): Promise<void> {
  let confirmed = false;
  try {
    const token = await tokens.getExistingMobileIdentityToken(identityId);
    const answer = await apiRequest<{ data?: { success?: unknown } }>('/api/v1/identity', {
      method: 'DELETE',
      headers: { 'content-type': 'application/json', authorization: `Device ${token}` },
      body: JSON.stringify({ confirmation: 'DELETE' }),
    }, { authenticated: false, retryAuthentication: false });
    confirmed = answer?.data?.success === true;
  } catch {
    confirmed = false;
  }
  if (!confirmed) throw translatedError('my.accountDeletion.failed');
}

/**
 * Builds `requestAccountDeletion`: deletes the stored identity's account on the backend (once per
 * identity, remembered across restarts), then requests the device reset. Concurrent calls share
 * one run; every failure is a translated message.
 */
export function createAccountDeletion(store: DeviceSession, tokens: SessionTokens, reset: DeviceReset): () => Promise<void> {
  let running: Promise<void> | null = null;

  const run = async () => {
    const identity = await store.getStoredIdentity();
    if (identity === null) throw translatedError('my.accountDeletion.authenticationRequired');
    const { preferences } = store.environment;
    if ((await preferences.get(DELETION_COMPLETED_KEY)) !== identity.id) {
      await deleteIdentityOnBackend(tokens, identity.id);
      await preferences.set(DELETION_COMPLETED_KEY, identity.id);
    }
    if ((await store.getStoredIdentity())?.id !== identity.id) throw translatedError('my.accountDeletion.accountChanged');
    try {
      await reset.requestDeviceReset({ retainPendingOnReloadFailure: true });
    } catch {
      throw translatedError('my.accountDeletion.restartRequired');
    }
  };

  return () => {
    running ??= run().finally(() => { running = null; });
    return running;
  };
}
