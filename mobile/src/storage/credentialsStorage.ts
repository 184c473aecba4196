import type { PersistentStore } from './persistentStore';
import { CREDENTIAL_KEYS_REGISTRY, CREDENTIALS_NAMESPACE } from './namespaces';
import { namespacedKey, type StringStore } from './stringStore';

/**
 * Reads the registry of bare credential keys. A missing entry is an empty list, and so is a damaged one
 * (not JSON, or not a list): refusing it would block every credential and the device reset that could
 * repair it. The next registration writes a valid list again.
 */
export async function readCredentialRegistry(persistent: PersistentStore): Promise<string[]> {
  const raw = await persistent.getItem(CREDENTIAL_KEYS_REGISTRY);
  if (raw === null) return [];
  let parsed: unknown;
  try {
    parsed = JSON.parse(raw);
  } catch {
    return [];
  }
  return Array.isArray(parsed) ? parsed.filter((entry): entry is string => typeof entry === 'string') : [];
}

/**
 * The credential store: keys live under "tavrin.credentials." in the session store, and every key
 * read or written is remembered in the registry so that a device reset can find it again.
 */
export function createCredentialsStorage(session: StringStore, persistent: PersistentStore): StringStore {
  // Registrations run one after another so concurrent ones never lose an entry; a failure rejects
  // only its own call and leaves the chain usable.
  let registrations: Promise<void> = Promise.resolve();
  const register = (key: string): Promise<void> => {
    const run = registrations.then(async () => {
      const keys = await readCredentialRegistry(persistent);
      if (keys.includes(key)) return;
      keys.push(key);
      await persistent.setItem(CREDENTIAL_KEYS_REGISTRY, JSON.stringify(keys));
    });
    registrations = run.catch(() => undefined);
    return run;
  };
  const storageKey = (key: string) => namespacedKey(CREDENTIALS_NAMESPACE, key);

  return {
    async get(key) {
      await register(key);
      return session.get(storageKey(key));
    },
    async set(key, value) {
      await register(key);
      await session.set(storageKey(key), value);
    },
    remove: (key) => session.remove(storageKey(key)),
  };
}
