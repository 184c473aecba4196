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
