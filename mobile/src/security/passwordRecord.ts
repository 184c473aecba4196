import { getRandomBytes, sha256Hex, toHex } from '@/storage/randomness';
import { isFourDigitPin } from './passwordRule';

/** The slow verifier every new record uses: PBKDF2 with HMAC-SHA-256. */
export const PBKDF2_SCHEME = 'pbkdf2-sha256';
/** Iterations of new records; stored in each record, so raising it never breaks older ones. */
export const PBKDF2_ITERATIONS = 310_000;
// A stored count above this is refused rather than run: a damaged record must not hang the page.
const MAX_ITERATIONS = 10_000_000;
const SALT_BYTES = 16;
const VERIFIER_BITS = 256;

/**
 * A stored password or PIN record. Records without `scheme` come from before the slow verifier: their
 * verifier is the SHA-256 of the salt, ":" and the secret. The secret itself is never stored.
 */
export interface PasswordRecord {
  salt: string;
  verifier: string;
  /** 4 only for a secret of exactly four ASCII digits. */
  pinLength?: 4;
  scheme?: typeof PBKDF2_SCHEME;
  iterations?: number;
}

const nonEmptyText = (value: unknown): value is string => typeof value === 'string' && value.length > 0;

/**
 * Reads a stored record: JSON with a non-empty `salt` and `verifier`, and either no scheme (the first
 * records) or the PBKDF2 scheme with a sane iteration count. Anything else is no record. A `pinLength`
 * other than 4 is dropped.
 */
export function parsePasswordRecord(text: string | null): PasswordRecord | null {
  if (text === null) return null;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof value !== 'object' || value === null) return null;
  const fields = value as Record<string, unknown>;
  if (!nonEmptyText(fields.salt) || !nonEmptyText(fields.verifier)) return null;
  const record: PasswordRecord = { salt: fields.salt, verifier: fields.verifier };
  if (fields.pinLength === 4) record.pinLength = 4;
  if (fields.scheme === undefined) return record;
  const { iterations } = fields;
  if (fields.scheme !== PBKDF2_SCHEME || typeof iterations !== 'number' || !Number.isInteger(iterations)
    || iterations < 1 || iterations > MAX_ITERATIONS) return null;
  return { ...record, scheme: PBKDF2_SCHEME, iterations };
}

/** The PIN length a record asks for: 4 for a four-digit PIN record, otherwise 6 (also without a record). */
export function pinLengthOf(record: PasswordRecord | null): 4 | 6 {
  return record?.pinLength === 4 ? 4 : 6;
}

/** True for a record written before the slow verifier, which should be written again once it verified. */
export function isLegacyRecord(record: PasswordRecord): boolean {
  return record.scheme === undefined;
}

const encoder = new TextEncoder();

async function pbkdf2Hex(secret: string, salt: string, iterations: number): Promise<string> {
  const key = await globalThis.crypto.subtle.importKey('raw', encoder.encode(secret), 'PBKDF2', false, ['deriveBits']);
  const bits = await globalThis.crypto.subtle.deriveBits(
    { name: 'PBKDF2', hash: 'SHA-256', salt: encoder.encode(salt), iterations }, key, VERIFIER_BITS,
  );
  return toHex(new Uint8Array(bits));
}

// Compares every character, so the time taken does not tell how much of a guess matched.
function sameText(a: string, b: string): boolean {
  let difference = a.length ^ b.length;
  for (let index = 0; index < Math.max(a.length, b.length); index += 1) {
    difference |= (a.charCodeAt(index) || 0) ^ (b.charCodeAt(index) || 0);
  }
  return difference === 0;
}

/** True when `secret` is the secret the record was made from, under the record's own scheme. */
export async function verifyPasswordRecord(record: PasswordRecord, secret: string): Promise<boolean> {
  const computed = record.scheme === PBKDF2_SCHEME
    ? await pbkdf2Hex(secret, record.salt, record.iterations ?? PBKDF2_ITERATIONS)
    : await sha256Hex(`${record.salt}:${secret}`);
  return sameText(computed, record.verifier);
}

/** A new record for `secret`: a fresh random salt and the PBKDF2 verifier, `pinLength` 4 for a four-digit PIN. */
export async function createPasswordRecord(secret: string, iterations = PBKDF2_ITERATIONS): Promise<PasswordRecord> {
  const salt = toHex(getRandomBytes(SALT_BYTES));
  const verifier = await pbkdf2Hex(secret, salt, iterations);
  return {
    salt, verifier, ...(isFourDigitPin(secret) ? { pinLength: 4 as const } : {}), scheme: PBKDF2_SCHEME, iterations,
  };
}

/** The stored text of a record, keys in the order salt, verifier, pinLength, scheme, iterations. */
export function formatPasswordRecord(record: PasswordRecord): string {
  const { salt, verifier, pinLength, scheme, iterations } = record;
  return JSON.stringify({ salt, verifier, pinLength, scheme, iterations });
}
