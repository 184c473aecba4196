import { createUuid } from './randomness';
import { CREDENTIALS_NAMESPACE } from './namespaces';
import type { StringStore } from './stringStore';

/** The synchronous string storage a tab session keeps its own values in (the tab's session storage). */
export interface SyncStringStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

/** The part of a broadcast channel the tab session uses. */
export interface TabSessionChannel {
  postMessage(message: unknown): void;
  addEventListener(type: 'message', listener: (event: MessageEvent) => void): void;
}

/** Messages the tabs exchange on the session channel. */
export type TabSessionMessage =
  | { kind: 'read'; id: string; key: string }
  | { kind: 'value'; id: string; key: string; value: string }
  | { kind: 'set'; key: string; value: string }
  | { kind: 'remove'; key: string };

/** How long a read waits for another tab before it yields null. */
export const TAB_SESSION_READ_TIMEOUT_MS = 250;

const KEY_PREFIX = `${CREDENTIALS_NAMESPACE}.`;

/** Checks a message from another tab; anything not for a credential key is ignored. */
function parseMessage(data: unknown): TabSessionMessage | null {
  if (typeof data !== 'object' || data === null) return null;
  const message = data as Record<string, unknown>;
  const { kind, key, id, value } = message;
  if (typeof key !== 'string' || !key.startsWith(KEY_PREFIX)) return null;
  switch (kind) {
    case 'read':
      return typeof id === 'string' ? { kind, id, key } : null;
    case 'value':
      return typeof id === 'string' && typeof value === 'string' ? { kind, id, key, value } : null;
    case 'set':
      return typeof value === 'string' ? { kind, key, value } : null;
    case 'remove':
      return { kind, key };
    default:
      return null;
  }
}

interface PendingRead {
  ids: Set<string>;
  waiters: ((value: string | null) => void)[];
  timer: ReturnType<typeof setTimeout>;
}

/**
 * A credential store that lives in one tab and is passed on to other tabs of the same origin: a
 * read the tab cannot answer itself asks the open tabs, and every write or removal reaches them all.
 */
export function createSharedTabSession(storage: SyncStringStorage, channel: TabSessionChannel): StringStore {
  // One wait per key: concurrent reads of a key settle together.
  const pending = new Map<string, PendingRead>();

  const settle = (key: string, value: string | null) => {
    const read = pending.get(key);
    if (!read) return;
    pending.delete(key);
    clearTimeout(read.timer);
    for (const waiter of read.waiters) waiter(value);
  };

  channel.addEventListener('message', (event) => {
    const message = parseMessage(event.data);
    if (!message) return;
    switch (message.kind) {
      case 'read': {
        const value = storage.getItem(message.key);
        if (value !== null) channel.postMessage({ kind: 'value', id: message.id, key: message.key, value });
        return;
      }
      case 'value':
        if (!pending.get(message.key)?.ids.has(message.id)) return;
        storage.setItem(message.key, message.value);
        settle(message.key, message.value);
        return;
      case 'set':
        storage.setItem(message.key, message.value);
        settle(message.key, message.value);
        return;
      case 'remove':
        storage.removeItem(message.key);
        settle(message.key, null);
        return;
    }
  });

  const ask = (key: string): Promise<string | null> =>
    new Promise((resolve) => {
      const id = createUuid();
      const read = pending.get(key) ?? {
        ids: new Set<string>(),
        waiters: [],
        timer: setTimeout(() => settle(key, null), TAB_SESSION_READ_TIMEOUT_MS),
      };
      read.ids.add(id);
      read.waiters.push(resolve);
      pending.set(key, read);
      channel.postMessage({ kind: 'read', id, key } satisfies TabSessionMessage);
    });

  return {
    async get(key) {
      const own = storage.getItem(key);
      return own !== null ? own : ask(key);
    },
    async set(key, value) {
      storage.setItem(key, value);
      settle(key, value);
      channel.postMessage({ kind: 'set', key, value } satisfies TabSessionMessage);
    },
    async remove(key) {
      storage.removeItem(key);
      settle(key, null);
      channel.postMessage({ kind: 'remove', key } satisfies TabSessionMessage);
    },
  };
}
