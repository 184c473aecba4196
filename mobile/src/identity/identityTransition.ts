import type { StringStore } from '@/storage';
import {
  CURRENT_IDENTITY_KEY, IDENTITY_TRANSITION_HINT_KEY, IDENTITY_TRANSITION_KEY, SESSION_KEY,
} from './identityKeys';
import { asLibraryIdentity, identityFromJson, type LibraryIdentity } from './libraryIdentity';

/** The write-ahead record of an identity switch, kept in the credentials while it is under way. */
export interface TransitionJournal {
  version: 1;
  id: string;
  /** The stored session text before the switch, or null without one. */
  source: string | null;
  /** The identity known when the switch was prepared (absent when none was known). */
  sourceIdentity?: LibraryIdentity;
  /** The stored session text after the switch. */
  target: string;
}

/** The journal's copy in the preferences, so a switch can be settled even when the credentials lost the journal. */
export interface TransitionHint {
  version: 1;
  id: string;
  source: LibraryIdentity | null;
  target: LibraryIdentity;
}

/** Value that a statement may bind. */
export type MarkerValue = string | number | null;

/**
 * The statements the commit marker needs from the local database, inside or outside a
 * transaction. The local database's connection and transaction handles have this shape.
 */
export interface MarkerStatements {
  runAsync(sql: string, parameters?: readonly MarkerValue[]): Promise<unknown>;
  getFirstAsync(sql: string, parameters?: readonly MarkerValue[]): Promise<Record<string, unknown> | undefined | null>;
}

/** Opens the local database for reading the commit marker. */
export type OpenMarkerDatabase = () => Promise<MarkerStatements>;

/** Stores a settled transition works on. */
export interface TransitionStores {
  credentials: StringStore;
  preferences: StringStore;
  openDatabase: OpenMarkerDatabase;
}

const MARKER_TABLE_SQL = 'CREATE TABLE IF NOT EXISTS identity_transition_commit (id TEXT PRIMARY KEY NOT NULL)';

function fail(message: string): never {
  throw new Error(message);
}

/** Writes the hint to the preferences, then the journal to the credentials: the hint survives a lost credential store. */
export async function beginIdentityTransition(stores: Omit<TransitionStores, 'openDatabase'>, journal: TransitionJournal): Promise<void> {
  const target = identityFromJson(journal.target, true);
  if (target === null) fail('invalid_identity_transition_session');
  const sourceSession = journal.source === null ? null : identityFromJson(journal.source, true);
  const hint: TransitionHint = {
    version: 1, id: journal.id, source: sourceSession ?? journal.sourceIdentity ?? null, target,
  };
  await stores.preferences.set(IDENTITY_TRANSITION_HINT_KEY, JSON.stringify(hint));
  await stores.credentials.set(IDENTITY_TRANSITION_KEY, JSON.stringify(journal));
}

/**
 * Marks the switch committed inside the caller's database transaction and stores the target
 * session. The marker row commits or rolls back with the caller's own changes, so the database
 * alone decides on the next read whether the switch happened.
 */
export async function publishIdentityTransition(
  transaction: MarkerStatements, credentials: StringStore, journal: TransitionJournal,
): Promise<void> {
  await transaction.runAsync(MARKER_TABLE_SQL);
  await transaction.runAsync('DELETE FROM identity_transition_commit');
  await transaction.runAsync('INSERT INTO identity_transition_commit(id) VALUES(?)', [journal.id]);
  await credentials.set(SESSION_KEY, journal.target);
}

/** Whether the marker table exists and holds the transition id. */
export async function isTransitionCommitted(database: MarkerStatements, id: string): Promise<boolean> {
  const table = await database.getFirstAsync(
    "SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'identity_transition_commit'",
  );
  if (!table) return false;
  const row = await database.getFirstAsync('SELECT id FROM identity_transition_commit WHERE id = ?', [id]);
  return row !== undefined && row !== null;
}

function parseJson(text: string | null): unknown {
  if (text === null) return null;
  try {
    return JSON.parse(text);
  } catch {
    return fail('invalid_identity_transition');
  }
}

function checkJournal(value: unknown): TransitionJournal | null {
  if (value === null) return null;
  const journal = value as Partial<TransitionJournal> | null;
  if (typeof journal !== 'object' || journal === null || journal.version !== 1 || typeof journal.target !== 'string'
    || !(journal.source === null || typeof journal.source === 'string') || typeof journal.id !== 'string') {
    fail('invalid_identity_transition');
  }
  return journal as TransitionJournal;
}

function checkHint(value: unknown, id: string | undefined): TransitionHint | null {
  if (value === null) return null;
  const hint = value as Partial<TransitionHint> | null;
  if (typeof hint !== 'object' || hint === null || hint.version !== 1 || hint.id !== id
    || asLibraryIdentity(hint.target) === null) {
    fail('invalid_identity_transition');
  }
  return hint as TransitionHint;
}

async function settleFromJournal(stores: TransitionStores, journal: TransitionJournal, committed: boolean): Promise<void> {
  const text = committed ? journal.target : journal.source;
  if (text !== null) {
    const identity = identityFromJson(text, true);
    if (identity === null) fail('invalid_identity_transition_session');
    await stores.credentials.set(SESSION_KEY, text);
    await stores.preferences.set(CURRENT_IDENTITY_KEY, JSON.stringify(identity));
    return;
  }
  await stores.credentials.remove(SESSION_KEY);
  if (journal.sourceIdentity) await stores.preferences.set(CURRENT_IDENTITY_KEY, JSON.stringify(journal.sourceIdentity));
  else await stores.preferences.remove(CURRENT_IDENTITY_KEY);
}

async function settleFromHint(stores: TransitionStores, hint: TransitionHint, committed: boolean): Promise<void> {
  const chosen = committed ? hint.target : hint.source;
  const storedText = await stores.credentials.get(SESSION_KEY);
  if (storedText !== null && identityFromJson(storedText, true)?.id !== chosen?.id) await stores.credentials.remove(SESSION_KEY);
  if (chosen) await stores.preferences.set(CURRENT_IDENTITY_KEY, JSON.stringify(chosen));
  else await stores.preferences.remove(CURRENT_IDENTITY_KEY);
}

/**
 * Settles an interrupted identity switch from the database's commit marker: the journal's target
 * when the switch committed, its source otherwise (or, with only the hint left, the matching
 * identity). Answers null when no switch was under way, else whether it committed. The caller
 * holds the commit lock.
 */
export async function recoverIdentityTransition(stores: TransitionStores): Promise<boolean | null> {
  const journalText = await stores.credentials.get(IDENTITY_TRANSITION_KEY);
  const hintText = await stores.preferences.get(IDENTITY_TRANSITION_HINT_KEY);
  if (journalText === null && hintText === null) return null;
  const journal = checkJournal(parseJson(journalText));
  const rawHint = parseJson(hintText) as { id?: unknown } | null;
  const id = journal?.id ?? (typeof rawHint?.id === 'string' ? rawHint.id : undefined);
  if (id === undefined) return fail('invalid_identity_transition');
  const hint = checkHint(rawHint, id);

  const committed = await isTransitionCommitted(await stores.openDatabase(), id);
  if (journal) await settleFromJournal(stores, journal, committed);
  else if (hint) await settleFromHint(stores, hint, committed);
  await stores.credentials.remove(IDENTITY_TRANSITION_KEY);
  await stores.preferences.remove(IDENTITY_TRANSITION_HINT_KEY);
  return committed;
}
