// The keys that seal and open owner envelopes. The first is derived from the library's recovery secret,
// so every device that can read the recovery record opens envelopes made on the others.
import { getStoredIdentity } from '@/identity';
import { credentialsStorage, getRandomBytes, withOperationLock } from '@/storage';
import { decodeShareKey, encodeShareKey } from './base64url';
import { OWNER_LABEL } from './snapshotFormat';

/** What the owner keys read of the active provider. */
export interface RecoveryRecordSource {
  readLibraryRecovery(): Promise<Readonly<Record<string, unknown>> | undefined>;
}

export interface OwnerKeyPorts {
  identityId(): Promise<string | null>;
  credentials: { get(key: string): Promise<string | null>; set(key: string, value: string): Promise<void> };
  recoveryStore(): Promise<RecoveryRecordSource>;
  random(count: number): Uint8Array;
}

export const ownerKeyName = (identityId: string) => `publications.owner.${identityId}`;

async function derivedKey(secret: string): Promise<Uint8Array> {
  const digest = await globalThis.crypto.subtle.digest('SHA-256', new TextEncoder().encode(`${OWNER_LABEL}:${secret}`));
  return new Uint8Array(digest);
}

function storedKeys(raw: string | null): string[] {
  if (raw === null) return [];
  try {
    const parsed: unknown = JSON.parse(raw);
    return Array.isArray(parsed) ? parsed.filter((key): key is string => typeof key === 'string') : [];
  } catch {
    return [];
  }
}

/** The owner keys, the derived one first; made once, stored, and never shortened. */
export async function readOwnerKeys(ports: OwnerKeyPorts): Promise<Uint8Array[]> {
  const identityId = await ports.identityId();
  if (identityId === null) throw new Error('PUBLIC_IDENTITY_MISSING');
  return withOperationLock(`tavrin.publications:${identityId}`, async () => {
    const stored = storedKeys(await ports.credentials.get(ownerKeyName(identityId)));
    let derived: string | undefined;
    try {
      const record = await (await ports.recoveryStore()).readLibraryRecovery();
      if (record && record.libraryId === identityId && typeof record.recoverySecret === 'string') {
        derived = encodeShareKey(await derivedKey(record.recoverySecret));
      }
    } catch {
      // No recovery record yet: the stored or a new random key serves.
    }
    const list = [...new Set([...(derived ? [derived] : []), ...stored])];
    if (list.length === 0) list.push(encodeShareKey(ports.random(32)));
    await ports.credentials.set(ownerKeyName(identityId), JSON.stringify(list));
    return list.map(decodeShareKey);
  });
}

/** The owner keys of this device's identity over the given recovery store. */
export function publicationOwnerKeys(recoveryStore: () => Promise<RecoveryRecordSource>): () => Promise<Uint8Array[]> {
  return () => readOwnerKeys({
    identityId: async () => (await getStoredIdentity())?.id ?? null,
    credentials: {
      get: (key) => credentialsStorage.get(key),
      set: (key, value) => credentialsStorage.set(key, value),
    },
    recoveryStore,
    random: getRandomBytes,
  });
}
