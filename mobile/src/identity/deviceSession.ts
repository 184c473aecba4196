import type { StringStore } from '@/storage';
import {
  CURRENT_IDENTITY_KEY, DEVICE_ID_KEY, IDENTITY_COMMIT_LOCK, SESSION_KEY,
} from './identityKeys';
import { recoverIdentityTransition, type OpenMarkerDatabase } from './identityTransition';
import {
  composeStoredSession, identityFromJson, parseSessionResponse, parseStoredSession,
  type LibraryIdentity, type StoredSession,
} from './libraryIdentity';

/** Runs an operation under a named lock shared by all windows. */
export type OperationLock = <T>(name: string, operation: () => Promise<T>) => Promise<T>;

/** What the device session is kept in and guarded by. */
export interface IdentityEnvironment {
  preferences: StringStore;
  credentials: StringStore;
  withOperationLock: OperationLock;
  /** Opens the local database, where identity switches leave their commit marker. */
  openDatabase: OpenMarkerDatabase;
  createUuid: () => string;
  now: () => number;
}

/** Reads and writes done while the commit lock is held and pending switches are settled. */
export interface CommitScope {
  /** The stored session (a missing generation is added and written back; unreadable text is removed). */
  readSession(): Promise<StoredSession | null>;
  /** The remembered identity; unreadable text is removed. */
  readRememberedIdentity(): Promise<LibraryIdentity | null>;
  writeSession(session: StoredSession | string): Promise<void>;
  removeSession(): Promise<void>;
  /** Remembers the identity; a failed write is ignored, it is only a copy of the session's identity. */
  rememberIdentity(identity: LibraryIdentity): Promise<void>;
  /** Settles a pending switch again (after a switch callback ran); null when none was pending. */
  settle(): Promise<boolean | null>;
}

/** The device session store: locked reads and writes of the session and the remembered identity. */
export interface DeviceSession {
  environment: IdentityEnvironment;
  /** Runs `work` under the commit lock after settling a pending switch. */
  withCommitLock<T>(work: (scope: CommitScope) => Promise<T>): Promise<T>;
  loadDeviceSession(): Promise<StoredSession | null>;
  getStoredIdentity(): Promise<LibraryIdentity | null>;
  saveSession(response: unknown, expectedToken?: string | null): Promise<LibraryIdentity>;
  deviceId(): Promise<string>;
  /** The idempotency key stored under `preference`, created and stored first when absent. */
  idempotencyKey(preference: string): Promise<string>;
}

/** Builds the device session store over the given environment. */
export function createDeviceSession(environment: IdentityEnvironment): DeviceSession {
  const { credentials, preferences } = environment;

  const scope: CommitScope = {
    async readSession() {
      const text = await credentials.get(SESSION_KEY);
      if (text === null) return null;
      const parsed = parseStoredSession(text);
      if (parsed === null) {
        await credentials.remove(SESSION_KEY);
        return null;
      }
      if (parsed.generation !== undefined) return parsed as StoredSession;
      const repaired = { ...parsed, generation: environment.createUuid() } as StoredSession;
      await credentials.set(SESSION_KEY, JSON.stringify(repaired));
      return repaired;
    },
    async readRememberedIdentity() {
      const text = await preferences.get(CURRENT_IDENTITY_KEY);
      if (text === null) return null;
      const identity = identityFromJson(text, false);
      if (identity === null) await preferences.remove(CURRENT_IDENTITY_KEY);
      return identity;
    },
    writeSession: (session) => credentials.set(SESSION_KEY, typeof session === 'string' ? session : JSON.stringify(session)),
    removeSession: () => credentials.remove(SESSION_KEY),
    async rememberIdentity(identity) {
      await preferences.set(CURRENT_IDENTITY_KEY, JSON.stringify(identity)).catch(() => undefined);
    },
    settle: () => recoverIdentityTransition({ credentials, preferences, openDatabase: environment.openDatabase }),
  };

  const withCommitLock = <T>(work: (locked: CommitScope) => Promise<T>): Promise<T> =>
    environment.withOperationLock(IDENTITY_COMMIT_LOCK, async () => {
      await scope.settle();
      return work(scope);
    });

  const readOrCreate = async (preference: string): Promise<string> => {
    const existing = await preferences.get(preference);
    if (existing !== null) return existing;
    const created = environment.createUuid();
    await preferences.set(preference, created);
    return created;
  };

  return {
    environment,
    withCommitLock,
    loadDeviceSession: () => withCommitLock((locked) => locked.readSession()),
    getStoredIdentity: () => withCommitLock(async (locked) => {
      const session = await locked.readSession();
      if (session === null) return locked.readRememberedIdentity();
      await locked.rememberIdentity(session.identity);
      return session.identity;
    }),
    saveSession: async (response, expectedToken) => {
      const { identity, session } = parseSessionResponse(response).data;
      return withCommitLock(async (locked) => {
        const stored = await locked.readSession();
        if (expectedToken !== undefined && (stored?.accessToken ?? null) !== expectedToken) throw new Error('session_changed');
        // A refresh of the same identity keeps its generation; anything else starts a new one.
        const keep = expectedToken !== undefined && stored !== null && stored.identity.id === identity.id;
        await locked.writeSession(composeStoredSession(identity, session, keep ? stored.generation : environment.createUuid()));
        await locked.rememberIdentity(identity);
        return identity;
      });
    },
    deviceId: () => readOrCreate(DEVICE_ID_KEY),
    idempotencyKey: readOrCreate,
  };
}
