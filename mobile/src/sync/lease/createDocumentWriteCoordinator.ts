import type { RemoteWriteLease } from '../MobileSyncController';
import { DEFAULT_LEASE_LIMITS, DocumentWriteLeaseController, LEASE_HEARTBEAT_PERIOD_MS, type LeaseLimits, leaseBusyError } from './DocumentWriteLeaseController';
import type { DocumentWriteLeaseGateway } from './HttpDocumentWriteLeaseGateway';
import { type LeaseClock, abortReason, deadlineSignal, systemLeaseClock } from './leaseClock';

/** Runs an operation exclusively for a lock name across the windows of the application. */
export type OperationLock = <T>(name: string, operation: () => Promise<T>) => Promise<T>;

/** What a write coordinator works with. */
export interface DocumentWriteCoordinatorOptions {
  readonly gateway: DocumentWriteLeaseGateway;
  readonly getStoredIdentity: () => Promise<{ readonly id: string } | null | undefined>;
  readonly withOperationLock: OperationLock;
  readonly clock?: LeaseClock;
  readonly heartbeatPeriodMs?: number;
  readonly limits?: LeaseLimits;
}

/** The name of the lock that queues this device's windows for the lease of a library. */
export const remoteWriteLockName = (identityId: string) => `tavrin.remote-write:${identityId}`;

// Waits for the lock as long as `signal` allows; a lock granted after the wait was given up runs nothing.
function lockWithin<T>(lock: OperationLock, name: string, operation: () => Promise<T>, signal: AbortSignal): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    let granted = false;
    let abandoned = false;
    const giveUp = () => {
      if (granted) return;
      abandoned = true;
      reject(abortReason(signal));
    };
    if (signal.aborted) giveUp();
    else signal.addEventListener('abort', giveUp, { once: true });
    lock(name, async () => {
      signal.removeEventListener('abort', giveUp);
      if (abandoned) return undefined;
      granted = true;
      return operation();
    }).then(
      (value) => granted && resolve(value as T),
      (error: unknown) => (granted || !abandoned) && reject(error),
    );
  });
}

/**
 * The backend's `withRemoteWriteLease`: under the device-wide lock of the stored library, runs the
 * operation holding the library's lease (the identity id names both library and document). The wait for
 * the lock is bounded like the wait for the lease; the entity ids are not used.
 */
export function createDocumentWriteCoordinator(options: DocumentWriteCoordinatorOptions): RemoteWriteLease {
  const clock = options.clock ?? systemLeaseClock;
  const limits = options.limits ?? DEFAULT_LEASE_LIMITS;
  return async (_entityIds, operation, { signal } = {}) => {
    const identity = await options.getStoredIdentity();
    if (!identity) throw new Error('Remote write identity is unavailable');
    const lockWait = deadlineSignal(clock, limits.waitTimeoutMs, () => leaseBusyError(), signal);
    return lockWithin(options.withOperationLock, remoteWriteLockName(identity.id), async () => {
      lockWait.dispose();
      const lease = new DocumentWriteLeaseController(
        options.gateway, identity.id, identity.id, clock, options.heartbeatPeriodMs ?? LEASE_HEARTBEAT_PERIOD_MS, limits,
      );
      return lease.runExclusive(async () => {
        const current = await options.getStoredIdentity();
        if (current?.id !== identity.id) throw new Error('Library changed while waiting for synchronization');
        return operation();
      }, signal);
    }, lockWait.signal).finally(() => lockWait.dispose());
  };
}
