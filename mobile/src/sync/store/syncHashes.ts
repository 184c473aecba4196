import { serializePreferences } from '@/preferences';
import { sha256Hex } from '@/storage/randomness';
import { jsonBytes, jsonBytesInSteps, jsonText } from './jsonText';
import { textHasher } from './textHashing';

/**
 * SHA-256 (lower-case hex) of a value's JSON text without white space, keys in the object's own order.
 * Peers compare these texts, so the order in which a payload's keys are built is part of its format.
 * With `keep`, a long value's UTF-8 is kept for the records that nest it.
 */
export async function hashJson(value: unknown, keep = false): Promise<string> {
  if (typeof value !== 'object' || value === null) return textHasher.hash(jsonText(value));
  // A record's UTF-8 is put together from kept pieces, in steps that let keys be handled between them;
  // its text is never built or copied here. Bytes handed to a worker that failed are made again.
  let built: Uint8Array | undefined = await jsonBytesInSteps(value, keep);
  return textHasher.hashBytes(() => {
    const utf8 = built ?? jsonBytes(value);
    built = undefined;
    return utf8;
  });
}

/** Content hash of a record written by this device: its payload's JSON text. */
export function payloadContentHash(payload: unknown): Promise<string> {
  return hashJson(payload);
}

/** Content hash of a deletion written by this device: the object {payload, deletedAt} in that order. */
export function deletionContentHash(payload: unknown, deletedAt: string): Promise<string> {
  return hashJson({ payload, deletedAt });
}

/** Content hash of a preferences record: the payload serialised with every object's keys sorted. */
export function preferencesContentHash(payload: unknown): Promise<string> {
  return sha256Hex(serializePreferences(payload));
}

/**
 * A UUID-shaped id that every device computes alike from the same seed: the SHA-256 hex H of the seed
 * as H[0..8]-H[8..12]-5H[13..16]-aH[17..20]-H[20..32].
 */
export async function derivedUuid(seed: string): Promise<string> {
  const h = await sha256Hex(seed);
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-5${h.slice(13, 16)}-a${h.slice(17, 20)}-${h.slice(20, 32)}`;
}
