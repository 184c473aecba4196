import { KEPT_JSON_LENGTH, keptJsonText, rememberJsonText } from '@/editor/drafts';

// JSON texts of the large records the store writes. A save of a long manuscript nests the same snapshot,
// original and projection in the draft, the document record and the prose state; each is serialised once
// and its text reused.

export { rememberJsonText };

// The last long string written, with its JSON text: a document's body appears in the projection, the
// record and the draft of one save.
let lastString = '';
let lastStringText = '""';

function isPlainObject(value: object): value is Record<string, unknown> {
  if (Array.isArray(value)) return false;
  const prototype = Object.getPrototypeOf(value) as unknown;
  return (prototype === Object.prototype || prototype === null) && typeof (value as { toJSON?: unknown }).toJSON !== 'function';
}

function stringText(value: string): string {
  if (value.length < KEPT_JSON_LENGTH) return JSON.stringify(value);
  if (value !== lastString) {
    lastString = value;
    lastStringText = JSON.stringify(value);
  }
  return lastStringText;
}

/**
 * The same text as `JSON.stringify(value)`, reusing the texts of the objects inside it that were written
 * before. Plain objects are walked key by key; everything else is left to `JSON.stringify`.
 */
export function jsonText(value: unknown): string {
  if (typeof value === 'string') return stringText(value);
  if (typeof value !== 'object' || value === null || !isPlainObject(value)) return JSON.stringify(value) as string;
  const kept = keptJsonText(value);
  if (kept !== undefined) return kept;
  const parts: string[] = [];
  for (const key of Object.keys(value)) {
    const child = value[key];
    if (child === undefined || typeof child === 'function' || typeof child === 'symbol') continue;
    parts.push(`${JSON.stringify(key)}:${jsonText(child)}`);
  }
  const text = `{${parts.join(',')}}`;
  rememberJsonText(value, text);
  return text;
}

/** True when two values have the same JSON text; the same object always has. */
export function sameJsonText(a: unknown, b: unknown): boolean {
  return a === b || jsonText(a) === jsonText(b);
}
