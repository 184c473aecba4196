import { isInsideShell } from '@/shell/internals';
import { createWebStorageStore, persistentStore, sessionWebStorage, type PersistentStore } from './persistentStore';
import { TAB_SESSION_CHANNEL } from './namespaces';
import { createSecureCredentialStore } from './secureCredentialStore';
import type { StringStore } from './stringStore';
import { createSharedTabSession } from './tabSession';

/** Which backing the session store uses in this page. */
export type SessionStoreKind = 'secure' | 'tab-session' | 'session-storage';

/** Picks the session store's backing: the shell's secure storage, else the tab session, else session storage. */
export function sessionStoreKind(): SessionStoreKind {
  if (isInsideShell()) return 'secure';
  if (typeof BroadcastChannel === 'function' && typeof globalThis.sessionStorage !== 'undefined') return 'tab-session';
  return 'session-storage';
}

function plainStore(store: PersistentStore): StringStore {
  return { get: (key) => store.getItem(key), set: (key, value) => store.setItem(key, value), remove: (key) => store.removeItem(key) };
}

/** Builds the session store of `kind` (full storage keys in, values out). */
export function createSessionStore(kind: SessionStoreKind = sessionStoreKind()): StringStore {
  switch (kind) {
    case 'secure':
      return createSecureCredentialStore(persistentStore);
    case 'tab-session':
      return createSharedTabSession(globalThis.sessionStorage, new BroadcastChannel(TAB_SESSION_CHANNEL));
    case 'session-storage':
      return plainStore(createWebStorageStore(sessionWebStorage));
  }
}
