import { captureOperationalFailure } from '@/monitoring';
import { wrapOperations } from './wrapOperations';

/** Told of a failed writing operation of the store: the operation's name and what it raised. */
export type WriteFailureReporter = (operation: string, failure: unknown) => void;

const WRITING = /^(save|archive|move|delete|restore|purge|extend|discard)/;

/**
 * Wraps a store so that a failure of any writing operation (a name beginning with "save", "archive",
 * "move", "delete", "restore", "purge", "extend" or "discard") goes to `report` with the operation's
 * name before it is raised again unchanged. A failing reporter never hides the store's own failure.
 */
export function observeWrites<T extends object>(store: T, report: WriteFailureReporter): T {
  return wrapOperations(store, (name) => WRITING.test(name), (name, operation) => async (...args) => {
    try {
      return await operation(...args);
    } catch (failure) {
      try {
        report(name, failure);
      } catch {
        // The caller must see the store's failure, not the reporter's.
      }
      throw failure;
    }
  });
}

/** The content store's reporter: failed writes are reported as operational failures of the area "storage". */
export const reportStorageFailure: WriteFailureReporter = (operation, failure) => {
  captureOperationalFailure('storage', operation, failure);
};
