import { invoke } from '@/shell/invoke';
import type { PersistentStore } from './persistentStore';
import type { StringStore } from './stringStore';

/** Shell command that keeps the page's credentials in the platform's secure storage. */
export const SECURE_CREDENTIAL_COMMAND = 'secure_credential';

interface SecureGetAnswer {
  value: string | null;
}

function readAnswer(answer: unknown): string | null {
  if (typeof answer === 'object' && answer !== null) {
    const { value } = answer as Partial<SecureGetAnswer>;
    if (typeof value === 'string' || value === null) return value;
  }
  throw new Error('Invalid secure credential answer');
}

/**
 * The session store inside the shell: the platform's secure storage under the same keys. A value
 * an earlier run left in the page's local storage is moved into the secure store and erased there,
 * so no credential stays in clear on disk; writes and removals also erase any such leftover.
 */
export function createSecureCredentialStore(local: PersistentStore): StringStore {
  return {
    async get(key) {
      const stored = readAnswer(await invoke(SECURE_CREDENTIAL_COMMAND, { action: 'get', key }));
      if (stored !== null) return stored;
      const leftover = await local.getItem(key);
      if (leftover === null) return null;
      await invoke(SECURE_CREDENTIAL_COMMAND, { action: 'set', key, value: leftover });
      await local.removeItem(key);
      return leftover;
    },
    async set(key, value) {
      await invoke(SECURE_CREDENTIAL_COMMAND, { action: 'set', key, value });
      await local.removeItem(key);
    },
    async remove(key) {
      await invoke(SECURE_CREDENTIAL_COMMAND, { action: 'delete', key });
      await local.removeItem(key);
    },
  };
}
