import { withOperationLock as browserOperationLock } from '@/storage/operationLock';
import { createUuid } from '@/storage/randomness';
import type { DatabaseConnection, DatabaseHandle, OpenDatabase, RunResult, SqlRow, SqlParameter, TransactionHandle } from './databaseHandle';
import { readSharedAnswer, readSharedRequest, type SharedMethod, type SharedRequest } from './sharedDatabaseMessages';

/** Held by the owner window for its whole life. */
export const OWNER_LOCK = 'tavrin.db:owner';
/** Held around every statement and every whole transaction, in every window. */
export const TRANSACTION_LOCK = 'tavrin.db:transaction';
/** Requests to the owner and its answers. */
export const DATABASE_CHANNEL = 'tavrin.database.v1';
/** How long a window waits for the owner's answer. */
export const OWNER_ANSWER_TIMEOUT_MS = 8000;
/** The failure of a call the owner did not answer in time. */
export const OWNER_TIMEOUT_MESSAGE = 'Shared database owner stopped responding; retry the operation';

/** The part of the browser's lock service that the ownership claim uses. */
export interface OwnerLockService {
  request(name: string, options: { ifAvailable: true }, callback: (lock: unknown) => Promise<void>): Promise<void>;
}

/** What the shared database needs of the page; the defaults are the browser's own services. */
export interface SharedDatabaseEnvironment {
  locks: OwnerLockService;
  channel: Pick<BroadcastChannel, 'postMessage' | 'addEventListener'>;
  withOperationLock: <T>(name: string, operation: () => Promise<T>) => Promise<T>;
  timeoutMs: number;
}

function browserEnvironment(): SharedDatabaseEnvironment {
  return {
    locks: navigator.locks as unknown as OwnerLockService,
    channel: new BroadcastChannel(DATABASE_CHANNEL),
    withOperationLock: browserOperationLock,
    timeoutMs: OWNER_ANSWER_TIMEOUT_MS,
  };
}

interface Waiting {
  resolve: (result: unknown) => void;
  reject: (failure: Error) => void;
  timer: ReturnType<typeof setTimeout>;
}

/**
 * Turns the database into a service shared by every window of the origin: the first window that needs it
 * becomes the owner and opens it with `open`; the others send their statements to the owner over a
 * broadcast channel. One cross-window lock serialises whole transactions and the statements that must wait
 * for one; the owner runs a plain statement at once when no transaction is open and none of its own calls
 * is still waiting.
 */
export function createWebSharedDatabase(
  open: OpenDatabase,
  environment: SharedDatabaseEnvironment = browserEnvironment(),
): DatabaseHandle {
  const { locks, channel, withOperationLock, timeoutMs } = environment;
  let isOwner = false;
  let database: Promise<DatabaseConnection> | null = null;
  // The owner's connection once it is open.
  let opened: DatabaseConnection | null = null;
  let claim: Promise<boolean> | null = null;
  // Set from the moment BEGIN is handed to the connection until the transaction ends.
  let openTransaction: string | null = null;
  // This window's calls that wait for or hold the transaction lock.
  let lockedCalls = 0;
  const waiting = new Map<string, Waiting>();

  // Resolves true when this window became the owner, false when another window already is.
  const claimOwnership = () => new Promise<boolean>((resolve, reject) => {
    locks.request(OWNER_LOCK, { ifAvailable: true }, async (lock) => {
      if (!lock) {
        resolve(false);
        return;
      }
      isOwner = true;
      database = open();
      try {
        opened = await database;
      } catch (failure) {
        // Returning lets the lock go, so the next call may try again.
        isOwner = false;
        database = null;
        reject(failure);
        return;
      }
      resolve(true);
      await new Promise<never>(() => undefined);
    }).catch(reject);
  });

  // Nothing is awaited between the transaction bookkeeping and handing a statement to the connection,
  // which runs statements in the order it gets them: a plain statement that found no open transaction
  // therefore runs before any BEGIN handed over after it.
  const serve = async (request: SharedRequest): Promise<unknown> => {
    const connection = opened ?? await database!;
    if (openTransaction !== null && request.transaction !== openTransaction) {
      // Every caller holds the operation lock for a whole transaction, and the owner's own plain statements
      // skip that lock only while no transaction is open; so another transaction's (or no transaction's)
      // statement means the window that began it went away in the middle of it.
      openTransaction = null;
      await connection.execAsync('ROLLBACK').catch(() => undefined);
    }
    const { transaction = null } = request;
    if (transaction !== null && transaction !== openTransaction && !(request.method === 'execAsync' && request.sql === 'BEGIN IMMEDIATE')) {
      // The transaction began in an owner that went away, and its writes went with it: the rest of it must
      // not run on its own. Its rollback has nothing left to undo.
      if (request.method === 'execAsync' && request.sql === 'ROLLBACK') return undefined;
      throw new Error(OWNER_TIMEOUT_MESSAGE);
    }
    switch (request.method) {
      case 'execAsync': {
        const { sql } = request;
        if (sql === 'BEGIN IMMEDIATE') openTransaction = transaction;
        const ran = connection.execAsync(sql);
        if (sql === 'ROLLBACK') openTransaction = null;
        try {
          await ran;
        } catch (failure) {
          // A failed BEGIN opened nothing; a failed COMMIT leaves the transaction open for its ROLLBACK.
          if (sql === 'BEGIN IMMEDIATE' && openTransaction === transaction) openTransaction = null;
          throw failure;
        }
        if (sql === 'COMMIT' && openTransaction === transaction) openTransaction = null;
        return undefined;
      }
      case 'runAsync': return connection.runAsync(request.sql, [...(request.parameters ?? [])]);
      case 'getFirstAsync': return connection.getFirstAsync(request.sql, request.parameters ?? []);
      case 'getAllAsync': return connection.getAllAsync(request.sql, request.parameters ?? []);
    }
  };

  const post = (request: SharedRequest) => new Promise<unknown>((resolve, reject) => {
    const timer = setTimeout(() => {
      waiting.delete(request.id);
      reject(new Error(OWNER_TIMEOUT_MESSAGE));
    }, timeoutMs);
    waiting.set(request.id, { resolve, reject, timer });
    channel.postMessage({ request });
  });

  const call = async (method: SharedMethod, sql: string, parameters?: readonly SqlParameter[], transaction?: string) => {
    const request: SharedRequest = {
      id: createUuid(), method, sql,
      ...(method === 'execAsync' ? {} : { parameters: [...(parameters ?? [])] }),
      ...(transaction ? { transaction } : {}),
    };
    if (!isOwner) {
      claim ??= claimOwnership().finally(() => { claim = null; });
      await claim;
    }
    return isOwner ? serve(request) : post(request);
  };

  channel.addEventListener('message', (event: MessageEvent) => {
    const request = readSharedRequest(event.data);
    if (request) {
      if (!isOwner) return;
      serve(request).then(
        (result) => channel.postMessage({ response: request.id, result }),
        (failure: unknown) => channel.postMessage({
          response: request.id,
          error: failure instanceof Error ? failure.message : 'Database operation failed',
        }),
      );
      return;
    }
    const answer = readSharedAnswer(event.data);
    const entry = answer && waiting.get(answer.response);
    if (!answer || !entry) return;
    waiting.delete(answer.response);
    clearTimeout(entry.timer);
    if ('error' in answer) entry.reject(new Error(answer.error));
    else entry.resolve(answer.result);
  });

  const statements = (transaction?: string): TransactionHandle => ({
    runAsync: (sql, parameters = []) => call('runAsync', sql, parameters, transaction) as Promise<RunResult>,
    getFirstAsync: <Row extends SqlRow = SqlRow>(sql: string, parameters: readonly SqlParameter[] = []) =>
      call('getFirstAsync', sql, parameters, transaction) as Promise<Row | undefined>,
    getAllAsync: <Row extends SqlRow = SqlRow>(sql: string, parameters: readonly SqlParameter[] = []) =>
      call('getAllAsync', sql, parameters, transaction) as Promise<Row[]>,
  });
  const outer = statements();
  const locked = async <T>(operation: () => Promise<T>): Promise<T> => {
    lockedCalls += 1;
    try {
      return await withOperationLock(TRANSACTION_LOCK, operation);
    } finally {
      lockedCalls -= 1;
    }
  };
  // The lock round trip is what a plain statement costs most in the owner. It is skipped only when the
  // statement could not have to wait: no transaction open and no earlier call of this window still queued.
  const plain = <T>(operation: () => Promise<T>): Promise<T> =>
    (isOwner && opened && openTransaction === null && lockedCalls === 0 ? operation() : locked(operation));

  return {
    execAsync: (sql) => plain(async () => { await call('execAsync', sql); }),
    runAsync: (sql, parameters) => plain(() => outer.runAsync(sql, parameters)),
    getFirstAsync: (sql, parameters) => plain(() => outer.getFirstAsync(sql, parameters)),
    getAllAsync: (sql, parameters) => plain(() => outer.getAllAsync(sql, parameters)),
    withExclusiveTransactionAsync: (task) => locked(async () => {
      const transaction = createUuid();
      await call('execAsync', 'BEGIN IMMEDIATE', undefined, transaction);
      try {
        const result = await task(statements(transaction));
        await call('execAsync', 'COMMIT', undefined, transaction);
        return result;
      } catch (failure) {
        await call('execAsync', 'ROLLBACK', undefined, transaction).catch(() => undefined);
        throw failure;
      }
    }),
  };
}
