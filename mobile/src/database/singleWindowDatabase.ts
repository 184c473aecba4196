import type { DatabaseConnection, DatabaseHandle, TransactionHandle } from './databaseHandle';
import { LocalTransactionError } from './localTransactionError';

/**
 * The handle of a window without the shared database: one connection, with statements and transactions
 * taking turns. A plain statement waits behind an open transaction instead of running inside it, so it
 * can neither see uncommitted rows nor be rolled back with someone else's failure. Failed transactions
 * are rolled back and raised as `LocalTransactionError`.
 */
export function createSingleWindowDatabase(connection: DatabaseConnection): DatabaseHandle {
  let tail: Promise<unknown> = Promise.resolve();
  const turn = <T>(work: () => Promise<T>): Promise<T> => {
    const result = tail.then(work);
    // The next turn starts once this one has finished, successfully or not.
    tail = result.catch(() => undefined);
    return result;
  };

  const transactionHandle: TransactionHandle = {
    runAsync: (sql, parameters = []) => connection.runAsync(sql, [...parameters]),
    getFirstAsync: (sql, parameters = []) => connection.getFirstAsync(sql, [...parameters]),
    getAllAsync: (sql, parameters = []) => connection.getAllAsync(sql, [...parameters]),
  };

  return {
    execAsync: (sql) => turn(() => connection.execAsync(sql)),
    runAsync: (sql, parameters = []) => turn(() => transactionHandle.runAsync(sql, parameters)),
    getFirstAsync: (sql, parameters = []) => turn(() => transactionHandle.getFirstAsync(sql, parameters)),
    getAllAsync: (sql, parameters = []) => turn(() => transactionHandle.getAllAsync(sql, parameters)),
    withExclusiveTransactionAsync: (task) => turn(async () => {
      try {
        await connection.execAsync('BEGIN');
        const result = await task(transactionHandle);
        await connection.execAsync('COMMIT');
        return result;
      } catch (failure) {
        await connection.execAsync('ROLLBACK').catch(() => undefined);
        throw new LocalTransactionError(failure);
      }
    }),
  };
}
