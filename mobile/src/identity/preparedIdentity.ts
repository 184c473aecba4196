import type { DeviceSession } from './deviceSession';
import {
  beginIdentityTransition, publishIdentityTransition, type MarkerStatements, type TransitionJournal,
} from './identityTransition';
import {
  composeStoredSession, parseSessionResponse, type LibraryIdentity, type SessionFields, type StoredSession,
} from './libraryIdentity';

/** Records the switch as committed inside the caller's database transaction. */
export type PublishIdentityTransition = (transaction: MarkerStatements) => Promise<void>;

/**
 * Changes the local library for a switch: runs its database work in one exclusive transaction and
 * calls `publish` with that transaction inside it, so the library and the identity change together.
 */
export type ApplySwitch = (publish: PublishIdentityTransition) => Promise<void>;

/** A verified identity the device can switch to; `commit` makes the switch, at most once. */
export interface PreparedIdentity {
  /** The identity the device will belong to. */
  identity: LibraryIdentity;
  /** The identity the device belonged to when this was prepared (session first, else the remembered one). */
  sourceId: string | null;
  /**
   * Replaces the stored session by the target session, together with `applySwitch`'s database
   * change when one is given: both happen or neither. Fails with "session_changed" when another
   * window changed the session since the prepare, or when this was already committed.
   */
  commit(applySwitch?: ApplySwitch): Promise<void>;
}

/**
 * The stored session and remembered identity a switch starts from. A switch whose sign-in or request
 * takes time reads it before that starts, so another window's switch meanwhile fails its commit.
 */
export interface SwitchBaseline {
  readonly session: StoredSession | null;
  /** Read only when no session is stored. */
  readonly remembered: LibraryIdentity | null;
}

/** Reads the baseline of a switch under the commit lock. */
export function readSwitchBaseline(store: DeviceSession): Promise<SwitchBaseline> {
  return store.withCommitLock(async (locked) => {
    const session = await locked.readSession();
    const remembered = session === null ? await locked.readRememberedIdentity() : null;
    return { session, remembered };
  });
}

/**
 * Prepares a switch to the verified session of `response` (a session answer of the backend), over
 * `baseline` when the caller read one before the sign-in or request that produced the answer.
 */
export async function prepareIdentitySwitch(store: DeviceSession, response: unknown, baseline?: SwitchBaseline): Promise<PreparedIdentity> {
  const { identity, session } = parseSessionResponse(response).data;
  return prepareSwitch(store, identity, session, baseline);
}

/** Prepares a "switch" to the stored session itself; fails with "session_changed" without one. */
export async function prepareCurrentIdentity(store: DeviceSession): Promise<PreparedIdentity> {
  const stored = await store.loadDeviceSession();
  if (stored === null) throw new Error('session_changed');
  const { identity, generation: _generation, ...fields } = stored;
  return prepareSwitch(store, identity, fields as SessionFields);
}

async function prepareSwitch(store: DeviceSession, identity: LibraryIdentity, verified: SessionFields, baseline?: SwitchBaseline): Promise<PreparedIdentity> {
  const before = baseline ?? await readSwitchBaseline(store);
  const sourceIdentity = before.session?.identity ?? before.remembered ?? undefined;
  const { environment } = store;
  let committed = false;

  const targetFor = (stored: StoredSession | null): StoredSession => {
    // Switching to the session already stored keeps it exactly as it is.
    if (stored !== null && verified.accessToken === before.session?.accessToken) {
      return { ...composeStoredSession(identity, verified, stored.generation), ...stored };
    }
    return composeStoredSession(identity, verified, environment.createUuid());
  };

  const commit = (applySwitch?: ApplySwitch) => store.withCommitLock(async (locked) => {
    const stored = await locked.readSession();
    if (committed || (stored?.generation ?? null) !== (before.session?.generation ?? null)) throw new Error('session_changed');
    if (before.session === null && ((await locked.readRememberedIdentity())?.id ?? null) !== (before.remembered?.id ?? null)) {
      throw new Error('session_changed');
    }
    const target = JSON.stringify(targetFor(stored));
    if (!applySwitch) {
      await locked.writeSession(target);
      await locked.rememberIdentity(identity);
      committed = true;
      return;
    }
    const journal: TransitionJournal = {
      version: 1,
      id: environment.createUuid(),
      source: stored === null ? null : JSON.stringify(stored),
      ...(sourceIdentity ? { sourceIdentity } : {}),
      target,
    };
    await beginIdentityTransition(environment, journal);
    let failure: { error: unknown } | null = null;
    try {
      await applySwitch((transaction) => publishIdentityTransition(transaction, environment.credentials, journal));
    } catch (error) {
      failure = { error };
    }
    // The marker alone decides: a callback that failed after its transaction committed still switched.
    const settled = await locked.settle();
    if (failure !== null && settled !== true) throw failure.error;
    if (settled !== true) throw new Error('identity_transition_not_committed');
    committed = true;
  });

  return { identity, sourceId: sourceIdentity?.id ?? null, commit };
}
