/** The part of the browser's lock service that operation locks use. */
export interface LockService {
  request<T>(name: string, options: { mode: 'exclusive' }, callback: () => Promise<T>): Promise<T>;
}

/** The page's lock service, when it has one. */
export function browserLockService(): LockService | null {
  const locks = (globalThis.navigator as { locks?: LockService } | undefined)?.locks;
  return locks && typeof locks.request === 'function' ? locks : null;
}

/**
 * Builds `withOperationLock` over a lock service; without one, an in-page queue per name that
 * excludes only within this page.
 */
export function createOperationLock(service: () => LockService | null) {
  const tails = new Map<string, Promise<void>>();

  const queued = async <T>(name: string, operation: () => Promise<T>): Promise<T> => {
    const previous = tails.get(name) ?? Promise.resolve();
    let release!: () => void;
    const mine = new Promise<void>((resolve) => { release = resolve; });
    tails.set(name, mine);
    await previous;
    try {
      return await operation();
    } finally {
      // Forget the name only when nobody queued behind this holder.
      if (tails.get(name) === mine) tails.delete(name);
      release();
    }
  };

  return function withOperationLock<T>(name: string, operation: () => Promise<T>): Promise<T> {
    const locks = service();
    if (locks) return locks.request(name, { mode: 'exclusive' }, () => operation());
    return queued(name, operation);
  };
}

/** Runs `operation` while holding the exclusive lock `name`, shared by every window of the origin. */
export const withOperationLock = createOperationLock(browserLockService);
