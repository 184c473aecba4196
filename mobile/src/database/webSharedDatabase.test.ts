import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { createOperationLock } from '@/storage/operationLock';
import type { DatabaseHandle } from './databaseHandle';
import { openNodeConnection, type NodeConnection } from './nodeConnection';
import { TRANSACTION_LOCK, createWebSharedDatabase, type OwnerLockService, type SharedDatabaseEnvironment } from './webSharedDatabase';

// Two windows in one process: one lock registry, a broadcast channel each, SQLite in memory for the owner.

let connection: NodeConnection;
let channels: BroadcastChannel[];
let transactionLockRequests: number;
let owner: DatabaseHandle;
let other: DatabaseHandle;

function ownerLocks(): OwnerLockService & { release: () => void } {
  let held = false;
  return {
    async request(_name, _options, callback) {
      if (held) return callback(null);
      held = true;
      await callback({});
    },
    // What closing the owner window does.
    release: () => { held = false; },
  };
}

beforeEach(async () => {
  connection = openNodeConnection(':memory:');
  channels = [];
  transactionLockRequests = 0;
  const locks = ownerLocks();
  const operationLock = createOperationLock(() => null);
  const name = `database-test-${Math.random()}`;
  const environment = (): SharedDatabaseEnvironment => {
    const channel = new BroadcastChannel(name);
    channels.push(channel);
    return {
      locks,
      channel,
      withOperationLock: (lock, operation) => {
        if (lock === TRANSACTION_LOCK) transactionLockRequests += 1;
        return operationLock(lock, operation);
      },
      timeoutMs: 2000,
    };
  };
  owner = createWebSharedDatabase(async () => connection, environment());
  other = createWebSharedDatabase(() => Promise.reject(new Error('only the first window opens the file')), environment());
  await owner.execAsync('CREATE TABLE notes (text TEXT NOT NULL)');
});
afterEach(() => {
  for (const channel of channels) channel.close();
  connection.close();
});

const texts = async (database: DatabaseHandle) =>
  (await database.getAllAsync<{ text: string }>('SELECT text FROM notes ORDER BY rowid')).map((row) => row.text);

// A transaction of `database` that inserts `text` and then waits until `end` is called; `end(failure)` fails it.
function heldTransaction(database: DatabaseHandle, text: string) {
  let end!: (failure?: Error) => void;
  let started!: () => void;
  const inside = new Promise<void>((resolve) => { started = resolve; });
  const ended = new Promise<Error | undefined>((resolve) => { end = resolve; });
  const done = database.withExclusiveTransactionAsync(async (transaction) => {
    await transaction.runAsync('INSERT INTO notes (text) VALUES (?)', [text]);
    started();
    const failure = await ended;
    if (failure) throw failure;
  }).then(() => 'committed', (failure: Error) => `failed: ${failure.message}`);
  return { inside, end, done };
}

describe('the owner window', () => {
  it('runs plain statements without the transaction lock while nothing is open or queued', async () => {
    const before = transactionLockRequests;
    await owner.runAsync('INSERT INTO notes (text) VALUES (?)', ['a']);
    expect(await owner.getFirstAsync('SELECT text FROM notes')).toEqual({ text: 'a' });
    await owner.execAsync("INSERT INTO notes (text) VALUES ('b')");
    expect(await texts(owner)).toEqual(['a', 'b']);
    expect(transactionLockRequests).toBe(before);
    await owner.withExclusiveTransactionAsync((transaction) => transaction.runAsync("INSERT INTO notes (text) VALUES ('c')"));
    expect(await owner.getFirstAsync('SELECT count(*) AS n FROM notes')).toEqual({ n: 3 });
    expect(transactionLockRequests).toBe(before + 1);
    // Another window's statements still take the lock and go through the owner.
    expect(await texts(other)).toEqual(['a', 'b', 'c']);
    expect(transactionLockRequests).toBe(before + 2);
  });

  it.each(['owner', 'other'] as const)('keeps its plain statements out of an open transaction of the %s window', async (holder) => {
    const held = heldTransaction(holder === 'owner' ? owner : other, 'rolled back');
    await held.inside;
    const written = owner.runAsync('INSERT INTO notes (text) VALUES (?)', ['plain']);
    const read = texts(owner);
    let settled = false;
    void Promise.all([written, read]).then(() => { settled = true; });
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(settled).toBe(false);

    held.end(new Error('task failed'));
    expect(await held.done).toBe('failed: task failed');
    // They ran after the rollback: neither saw the transaction's row nor went away with it.
    expect(await read).toEqual(['plain']);
    expect(await texts(owner)).toEqual(['plain']);
  });

  it('runs a plain statement after the transaction this window started before it', async () => {
    const committed = owner.withExclusiveTransactionAsync((transaction) =>
      transaction.runAsync('INSERT INTO notes (text) VALUES (?)', ['first']));
    const read = texts(owner);
    await committed;
    expect(await read).toEqual(['first']);
  });

  it('keeps its plain statements out of another window\'s transaction whose COMMIT failed until it is rolled back', async () => {
    await owner.execAsync(`PRAGMA foreign_keys = ON;
      CREATE TABLE books (id TEXT PRIMARY KEY);
      CREATE TABLE pages (book TEXT REFERENCES books(id) DEFERRABLE INITIALLY DEFERRED)`);
    // The owner's statement is issued just after the COMMIT failed, before the other window's ROLLBACK can
    // arrive (that takes two channel messages; this, a few microtasks).
    let plain: Promise<unknown> | null = null;
    const exec = connection.execAsync;
    connection.execAsync = async (sql) => {
      try {
        await exec(sql);
      } catch (failure) {
        if (sql === 'COMMIT') {
          plain ??= (async () => {
            for (let hop = 0; hop < 10; hop += 1) await null;
            return owner.runAsync("INSERT INTO books (id) VALUES ('kept')");
          })();
        }
        throw failure;
      }
    };
    const failed = other.withExclusiveTransactionAsync((transaction) =>
      transaction.runAsync("INSERT INTO pages (book) VALUES ('missing')")).catch((failure: Error) => failure.message);
    expect(await failed).toBe('FOREIGN KEY constraint failed');
    expect(plain).not.toBeNull();
    await plain;
    expect(await owner.getAllAsync('SELECT * FROM pages')).toEqual([]);
    expect(await other.getAllAsync('SELECT id FROM books')).toEqual([{ id: 'kept' }]);
  });
});

describe('a window whose owner went away in the middle of its transaction', () => {
  it('takes over and fails the rest of the transaction instead of storing it on its own', async () => {
    const locks = ownerLocks();
    const name = `database-test-${Math.random()}`;
    const operationLock = createOperationLock(() => null);
    const environment = (channel = new BroadcastChannel(name)): SharedDatabaseEnvironment => {
      channels.push(channel);
      return { locks, channel, withOperationLock: operationLock, timeoutMs: 2000 };
    };
    const firstChannel = new BroadcastChannel(name);
    const first = createWebSharedDatabase(async () => connection, environment(firstChannel));
    await first.execAsync("INSERT INTO notes (text) VALUES ('kept')");
    // The file as the next owner opens it: the gone owner's open transaction left nothing in it.
    const reopened = openNodeConnection(':memory:');
    await reopened.execAsync("CREATE TABLE notes (text TEXT NOT NULL); INSERT INTO notes (text) VALUES ('kept')");
    const second = createWebSharedDatabase(async () => reopened, environment());

    let closeFirst!: () => void;
    const firstClosed = new Promise<void>((resolve) => { closeFirst = resolve; });
    const started = performance.now();
    const outcome = second.withExclusiveTransactionAsync(async (transaction) => {
      await transaction.runAsync('INSERT INTO notes (text) VALUES (?)', ['gone']);
      await firstClosed;
      await transaction.runAsync('INSERT INTO notes (text) VALUES (?)', ['also gone']);
    }).then(() => 'committed', (failure: Error) => failure.message);
    await expect.poll(() => connection.getAllAsync('SELECT text FROM notes ORDER BY rowid')).toEqual([{ text: 'kept' }, { text: 'gone' }]);
    // The first window closes: its channel goes and its lock is free.
    firstChannel.close();
    locks.release();
    closeFirst();

    expect(await outcome).toBe('Shared database owner stopped responding; retry the operation');
    expect(performance.now() - started).toBeLessThan(2000);
    expect(await reopened.getAllAsync('SELECT text FROM notes ORDER BY rowid')).toEqual([{ text: 'kept' }]);
    expect(await second.getAllAsync('SELECT text FROM notes')).toEqual([{ text: 'kept' }]);
    reopened.close();
  });
});
