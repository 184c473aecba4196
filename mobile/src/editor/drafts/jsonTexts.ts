import { KeptUtf8 } from '@/database/keptUtf8';

// JSON texts of large records, kept with the objects they were made from: a save nests the same snapshot,
// original and projection in several records, and a snapshot's text can be made off the page's thread
// where the snapshot was read. Stored records are values, never changed once written or read, so a kept
// text stays right.

const texts = new WeakMap<object, string>();

/** Objects with shorter texts are serialised again rather than kept. */
export const KEPT_JSON_LENGTH = 16_384;

/** Keeps `text` as the JSON text of `value` (made elsewhere, e.g. in a worker, from an equal value). */
export function rememberJsonText(value: object, text: string): void {
  if (text.length >= KEPT_JSON_LENGTH) texts.set(value, text);
}

/** The JSON text kept for `value`, if any. */
export function keptJsonText(value: object): string | undefined {
  return texts.get(value);
}

// The UTF-8 of long JSON texts, kept the same way: a save hands megabytes to the database and the hasher,
// and encoding them (or copying the strings to a worker) on the page's thread holds up typing. A worker
// that wrote a text hands its bytes over with it.
const bytes = new WeakMap<object, Uint8Array>();

/** Keeps `utf8` as the UTF-8 of the JSON text of `value`; the caller gives up the bytes. */
export function rememberJsonBytes(value: object, utf8: Uint8Array): void {
  if (utf8.length >= KEPT_JSON_LENGTH) bytes.set(value, utf8);
}

/** The UTF-8 kept for the JSON text of `value`, if any; shared, so never handed over. */
export function keptJsonBytes(value: object): Uint8Array | undefined {
  return bytes.get(value);
}

// Long strings (a document's body appears in the projection, the record and the draft of one save) with
// the UTF-8 of their JSON texts.
const strings = new KeptUtf8(4, KEPT_JSON_LENGTH);

/**
 * Keeps `utf8` as the UTF-8 of the JSON text of the string `text`, while `owner` lives when one is given;
 * the caller gives up the bytes.
 */
export function rememberStringJsonBytes(text: string, utf8: Uint8Array, owner?: object): void {
  strings.remember(text, utf8, owner);
}

/** The UTF-8 kept for the JSON text of the string `text`, if any; shared, so never handed over. */
export function keptStringJsonBytes(text: string): Uint8Array | undefined {
  return strings.find(text);
}
