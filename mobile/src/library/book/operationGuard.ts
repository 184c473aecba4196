/** The notice every failed library operation shows. */
export const READING_ERROR = 'reading.error';

/** Where a guard reports its state. */
export interface OperationGuardPorts {
  setBusy(busy: boolean): void;
  setNotice(notice: string | null): void;
  reload(): Promise<unknown>;
}

/** Runs library operations one at a time; answers false for a refused or failed run. */
export type OperationGuard = <T>(operation: () => Promise<T>) => Promise<T | false>;

/**
 * The one guard of the library operations: only one runs at a time (another call answers false at once
 * and changes nothing); the notice is cleared first; after the operation the data is reloaded; a failure
 * sets the notice "reading.error" and answers false.
 */
export function createOperationGuard(ports: OperationGuardPorts): OperationGuard {
  let running = false;
  return async <T>(operation: () => Promise<T>): Promise<T | false> => {
    if (running) return false;
    running = true;
    ports.setBusy(true);
    ports.setNotice(null);
    try {
      return await operation();
    } catch {
      ports.setNotice(READING_ERROR);
      return false;
    } finally {
      await ports.reload().catch(() => undefined);
      running = false;
      ports.setBusy(false);
    }
  };
}
