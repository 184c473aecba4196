// Test fixtures of the device identity: in-memory stores and the marker database in SQLite.
import Database from 'better-sqlite3';
import { createOperationLock } from '@/storage/operationLock';
import { createUuid } from '@/storage/randomness';
import type { StringStore } from '@/storage';
import type { MarkerStatements, MarkerValue } from './identityTransition';
import type { MobileIdentityEnvironment } from './mobileIdentityClient';

/** A string store over a plain map, so tests can look inside and lose it on purpose. */
export interface MemoryStore extends StringStore {
  entries: Map<string, string>;
}

/** A fresh in-memory string store. */
export function memoryStore(): MemoryStore {
  const entries = new Map<string, string>();
  return {
    entries,
    get: async (key) => entries.get(key) ?? null,
    set: async (key, value) => { entries.set(key, value); },
    remove: async (key) => { entries.delete(key); },
  };
}

/** The local database of a test: SQLite through better-sqlite3, with exclusive transactions. */
export interface TestDatabase extends MarkerStatements {
  raw: Database.Database;
  withExclusiveTransactionAsync<T>(task: (transaction: MarkerStatements) => Promise<T>): Promise<T>;
  close(): void;
}

/** Opens (or creates) a SQLite file for the switch marker and a small library table. */
export function openTestDatabase(path: string): TestDatabase {
  const raw = new Database(path);
  raw.exec('CREATE TABLE IF NOT EXISTS library (id TEXT NOT NULL)');
  const statements: MarkerStatements = {
    runAsync: async (sql: string, parameters: readonly MarkerValue[] = []) => raw.prepare(sql).run(...parameters),
    getFirstAsync: async (sql: string, parameters: readonly MarkerValue[] = []) =>
      raw.prepare(sql).get(...parameters) as Record<string, unknown> | undefined,
  };
  return {
    ...statements,
    raw,
    async withExclusiveTransactionAsync(task) {
      raw.exec('BEGIN EXCLUSIVE');
      try {
        const result = await task(statements);
        raw.exec('COMMIT');
        return result;
      } catch (error) {
        raw.exec('ROLLBACK');
        throw error;
      }
    },
    close: () => raw.close(),
  };
}

/** The stores one "page" of the application works on; share them to model a restart or a second window. */
export interface TestDevice {
  preferences: MemoryStore;
  credentials: MemoryStore;
  persistent: MemoryStore;
  database: TestDatabase;
}

/** An environment over a test device: a fresh in-page lock queue (a new page), fake reload and reset hooks. */
export function testEnvironment(device: TestDevice, overrides: Partial<MobileIdentityEnvironment> = {}): MobileIdentityEnvironment {
  return {
    preferences: device.preferences,
    credentials: device.credentials,
    withOperationLock: createOperationLock(() => null),
    openDatabase: async () => device.database,
    createUuid,
    now: () => Date.now(),
    setDeviceResetPending: async (pending) => {
      if (pending) await device.persistent.set('TAVRIN_DEVICE_RESET_PENDING', 'true');
      else await device.persistent.remove('TAVRIN_DEVICE_RESET_PENDING');
    },
    isDeviceResetPending: async () => (await device.persistent.get('TAVRIN_DEVICE_RESET_PENDING')) === 'true',
    reloadPage: () => undefined,
    resetLocalLibraryData: async () => undefined,
    clearDeviceStorage: async () => undefined,
    indexedDB: () => undefined,
    caches: () => undefined,
    ...overrides,
  };
}
