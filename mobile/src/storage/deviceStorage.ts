import { QUERY_CACHE_KEY } from './namespaces';
import { readCredentialRegistry } from './credentialsStorage';
import type { PersistentStore } from './persistentStore';
import type { StringStore } from './stringStore';

/** Credential keys that are erased on reset even when the registry never saw them. */
export const WELL_KNOWN_CREDENTIAL_KEYS = [
  'identity.session',
  'sync.google-drive.account',
  'sync.google-drive.web-session',
  'sync.google-drive.desktop-session',
] as const;

/** What the erase works on (the application's own stores in `clearDeviceStorage`). */
export interface DeviceStorageParts {
  persistent: PersistentStore;
  credentials: StringStore;
  preferences: StringStore;
  insideMacShell: () => boolean;
  eraseVault: () => Promise<void>;
}

function identityIdOf(raw: string | null): string | null {
  if (raw === null) return null;
  try {
    const parsed: unknown = JSON.parse(raw);
    if (typeof parsed !== 'object' || parsed === null) return null;
    const record = parsed as { identity?: { id?: unknown }; id?: unknown };
    const nested = record.identity?.id;
    if (typeof nested === 'string') return nested;
    return typeof record.id === 'string' ? record.id : null;
  } catch {
    return null;
  }
}

/** Builds `clearDeviceStorage` over the given stores. */
export function createDeviceStorageEraser(parts: DeviceStorageParts): () => Promise<void> {
  return async () => {
    if (parts.insideMacShell()) await parts.eraseVault();
    const keys = new Set<string>([...await readCredentialRegistry(parts.persistent), ...WELL_KNOWN_CREDENTIAL_KEYS]);
    const owners = [
      identityIdOf(await parts.credentials.get('identity.session')),
      identityIdOf(await parts.preferences.get('identity.current')),
    ];
    for (const id of owners) if (id !== null) keys.add(`publications.owner.${id}`);
    for (const key of keys) await parts.credentials.remove(key);
    const all = await parts.persistent.getAllKeys();
    await parts.persistent.multiRemove(all.filter((key) => key.startsWith('tavrin.') || key === QUERY_CACHE_KEY));
  };
}
