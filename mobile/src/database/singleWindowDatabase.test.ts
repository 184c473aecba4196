import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { DatabaseHandle } from './databaseHandle';
import { LocalTransactionError, localTransactionFailureKind } from './localTransactionError';
import { openNodeConnection, type NodeConnection } from './nodeConnection';
import { createSingleWindowDatabase } from './singleWindowDatabase';

let connection: NodeConnection;
let database: DatabaseHandle;

beforeEach(async () => {
  connection = openNodeConnection(':memory:');
  database = createSingleWindowDatabase(connection);
  await database.execAsync('CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT NOT NULL, data BLOB)');
});
afterEach(() => connection.close());

const texts = async () => (await database.getAllAsync<{ text: string }>('SELECT text FROM notes ORDER BY id')).map((row) => row.text);

describe('statements', () => {
  it('binds positional values of every kind and reads rows back in order', async () => {
    expect(await database.runAsync('INSERT INTO notes (text, data) VALUES (?, ?)', ['one', new Uint8Array([0, 255])]))
      .toEqual({ changes: 1, lastInsertRowId: 1 });
    await database.runAsync('INSERT INTO notes (text, data) VALUES (?, ?)', ['two', null]);
    expect(await database.getFirstAsync('SELECT text, data FROM notes WHERE id = ?', [1]))
      .toEqual({ text: 'one', data: new Uint8Array([0, 255]) });
    expect(await database.getFirstAsync('SELECT text FROM notes WHERE id = ?', [9])).toBeUndefined();
    expect(await texts()).toEqual(['one', 'two']);
  });

  it('fails with SQLite\'s own error text', async () => {
    await expect(database.runAsync('INSERT INTO notes (text) VALUES (?)', [null])).rejects.toThrow('NOT NULL constraint failed: notes.text');
    await expect(database.getAllAsync('SELECT missing FROM notes')).rejects.toThrow('no such column: missing');
  });
});

describe('transactions', () => {
  it('commits the task\'s work and answers its result', async () => {
    const result = await database.withExclusiveTransactionAsync(async (transaction) => {
      await transaction.runAsync('INSERT INTO notes (text) VALUES (?)', ['a']);
      await transaction.runAsync('INSERT INTO notes (text) VALUES (?)', ['b']);
      return (await transaction.getAllAsync('SELECT id FROM notes')).length;
    });
    expect(result).toBe(2);
    expect(await texts()).toEqual(['a', 'b']);
  });

  it.each([
    { failure: new Error('boom'), message: 'boom', kind: 'error' },
    { failure: Object.assign(new Error('stopped'), { name: 'AbortError' }), message: 'stopped', kind: 'abort' },
    { failure: 'interrupted by the writer', message: 'interrupted by the writer', kind: 'abort' },
  ])('rolls back everything when the task fails with $message ($kind)', async ({ failure, message, kind }) => {
    const attempt = database.withExclusiveTransactionAsync(async (transaction) => {
      await transaction.runAsync('INSERT INTO notes (text) VALUES (?)', ['lost']);
      throw failure;
    });
    const error = await attempt.catch((caught: unknown) => caught);
    expect(error).toBeInstanceOf(LocalTransactionError);
    expect(error).toMatchObject({ name: 'LocalTransactionError', message, kind, cause: failure });
    expect(await texts()).toEqual([]);
  });

  it('rolls back when a statement of the task breaks a constraint', async () => {
    const attempt = database.withExclusiveTransactionAsync(async (transaction) => {
      await transaction.runAsync('INSERT INTO notes (id, text) VALUES (1, ?)', ['first']);
      await transaction.runAsync('INSERT INTO notes (id, text) VALUES (1, ?)', ['again']);
    });
    await expect(attempt).rejects.toMatchObject({ kind: 'error', message: expect.stringContaining('UNIQUE constraint failed') });
    expect(await texts()).toEqual([]);
  });

  it('runs transactions one after another and lets plain statements wait for the open one', async () => {
    const order: string[] = [];
    let release!: () => void;
    const gate = new Promise<void>((resolve) => { release = resolve; });
    const first = database.withExclusiveTransactionAsync(async (transaction) => {
      await transaction.runAsync('INSERT INTO notes (text) VALUES (?)', ['first']);
      await gate;
      order.push('first done');
      throw new Error('first fails');
    });
    const second = database.withExclusiveTransactionAsync(async (transaction) => {
      order.push('second starts');
      await transaction.runAsync('INSERT INTO notes (text) VALUES (?)', ['second']);
    });
    // Issued while the first transaction is open: it neither sees nor shares that transaction.
    const plain = database.runAsync('INSERT INTO notes (text) VALUES (?)', ['plain']).then(() => order.push('plain'));
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(order).toEqual([]);
    release();
    await expect(first).rejects.toThrow('first fails');
    await Promise.all([second, plain]);
    expect(order).toEqual(['first done', 'second starts', 'plain']);
    expect(await texts()).toEqual(['second', 'plain']);
  });
});

it.each([
  [new Error('SQLITE_INTERRUPT: interrupted'), 'abort'],
  [Object.assign(new Error('gone'), { name: 'CancelError' }), 'abort'],
  ['Transaction was Aborted', 'abort'],
  [new Error('disk I/O error'), 'error'],
  [42, 'error'],
])('classifies %s as %s', (failure, kind) => {
  expect(localTransactionFailureKind(failure)).toBe(kind);
});
