import type { EncodedText } from '@/database';
import { pairSafeEnd } from '@/formats/text';
import {
  KEPT_JSON_LENGTH, keptJsonBytes, keptJsonText, keptStringJsonBytes, rememberJsonBytes, rememberJsonText,
  rememberStringJsonBytes,
} from '@/editor/drafts';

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

const encoder = new TextEncoder();

type Piece = string | Uint8Array;

// The pieces' lengths summed: units of a text, bytes of an array.
const totalLength = (pieces: readonly Piece[]): number => pieces.reduce((total, piece) => total + piece.length, 0);

// Bytes encoded or copied in one step before `jsonBytesInSteps` lets other tasks run: a long record's
// bytes take tens of milliseconds to put together under load, in a save that runs while the writer types.
const STEP_LENGTH = 262_144;

// The ends of `text`'s parts of about STEP_LENGTH units, never between the halves of a surrogate pair, so
// that the parts encode (and escape) as the whole text does.
function* stepEnds(text: string): Generator<number, void> {
  for (let start = 0; start < text.length; ) {
    const end = pairSafeEnd(text, Math.min(text.length, start + STEP_LENGTH));
    yield end;
    start = end;
  }
}

// One array of the parts.
function concatenated(parts: readonly Uint8Array[]): Uint8Array {
  if (parts.length === 1) return parts[0];
  const utf8 = new Uint8Array(totalLength(parts));
  let offset = 0;
  for (const part of parts) {
    utf8.set(part, offset);
    offset += part.length;
  }
  return utf8;
}

// The UTF-8 of `text` in parts (with `write` applied to each: the JSON text of a string is its parts'
// escaped characters between quotes), a long one a part at a time with pauses between.
function* encodedParts(text: string, write: (part: string) => string = (part) => part): Generator<void, Uint8Array[]> {
  const parts: Uint8Array[] = [];
  let start = 0;
  for (const end of stepEnds(text)) {
    if (start > 0) yield;
    parts.push(encoder.encode(write(text.slice(start, end))));
    start = end;
  }
  return parts;
}

const QUOTE = encoder.encode('"');

// The UTF-8 of the JSON text of the long string `text`, a part at a time.
function* stringJsonBytes(text: string): Generator<void, Uint8Array> {
  const parts = yield* encodedParts(text, (part) => JSON.stringify(part).slice(1, -1));
  return concatenated([QUOTE, ...parts, QUOTE]);
}

// One new array of the pieces' UTF-8: texts are encoded, bytes copied. Pauses after each long part.
function* joined(pieces: readonly Piece[]): Generator<void, Uint8Array> {
  const parts: Uint8Array[] = [];
  let text = '';
  for (const piece of pieces) {
    if (typeof piece === 'string') {
      text += piece;
      continue;
    }
    if (text !== '') parts.push(...(yield* encodedParts(text)));
    text = '';
    parts.push(piece);
  }
  if (text !== '') parts.push(...(yield* encodedParts(text)));
  const utf8 = new Uint8Array(totalLength(parts));
  // Copied a step's length at a time: a fresh megabyte array's first writes cost page faults.
  let offset = 0;
  let copied = 0;
  for (const part of parts) {
    for (let start = 0; start < part.length; start += STEP_LENGTH) {
      const piece = start === 0 && part.length <= STEP_LENGTH ? part : part.subarray(start, start + STEP_LENGTH);
      utf8.set(piece, offset);
      offset += piece.length;
      copied += piece.length;
      if (copied >= STEP_LENGTH) {
        copied = 0;
        yield;
      }
    }
  }
  return utf8;
}

// Units of short texts written since a build last paused; shared by the builds under way, as it only
// decides when to pause.
let written = 0;

// Appends a short text; true when enough was written since the last pause to pause again.
function wrote(out: Piece[], text: string): boolean {
  out.push(text);
  written += text.length;
  if (written < STEP_LENGTH) return false;
  written = 0;
  return true;
}

// Long arrays (a snapshot's blocks) are written this many items at a time, so that one is written over
// several steps; JSON writes the items of a part as it writes them in the whole.
const ARRAY_PART = 64;

const isLongArray = (value: unknown): value is unknown[] =>
  Array.isArray(value) && value.length > ARRAY_PART && Object.getPrototypeOf(value) === Array.prototype && !Object.hasOwn(value, 'toJSON');

// Appends the pieces of `value`'s JSON text: short texts as strings, long ones as kept UTF-8. A long
// object's bytes are put together and kept when `keep` (every nested one is). Pauses after each long
// encoding or copy, and once a step's length of short texts is written.
function* collect(value: unknown, out: Piece[], keep = true): Generator<void, void> {
  if (typeof value === 'string') {
    if (value.length < KEPT_JSON_LENGTH) {
      if (wrote(out, JSON.stringify(value))) yield;
      return;
    }
    let utf8 = keptStringJsonBytes(value);
    if (utf8 === undefined) {
      utf8 = yield* stringJsonBytes(value);
      rememberStringJsonBytes(value, utf8);
      yield;
    }
    out.push(utf8);
    return;
  }
  if (isLongArray(value)) {
    for (let start = 0; start < value.length; start += ARRAY_PART) {
      const part = JSON.stringify(value.slice(start, start + ARRAY_PART));
      if (wrote(out, `${start === 0 ? '[' : ','}${part.slice(1, -1)}`)) yield;
    }
    out.push(']');
    return;
  }
  if (typeof value !== 'object' || value === null || !isPlainObject(value)) {
    if (wrote(out, JSON.stringify(value) as string)) yield;
    return;
  }
  const kept = keptJsonBytes(value);
  if (kept !== undefined) {
    out.push(kept);
    return;
  }
  const text = keptJsonText(value);
  if (text !== undefined) {
    const utf8 = concatenated(yield* encodedParts(text));
    rememberJsonBytes(value, utf8);
    out.push(utf8);
    yield;
    return;
  }
  const start = out.length;
  let separator = '{';
  for (const key of Object.keys(value)) {
    const child = value[key];
    if (child === undefined || typeof child === 'function' || typeof child === 'symbol') continue;
    out.push(`${separator}${JSON.stringify(key)}:`);
    separator = ',';
    yield* collect(child, out);
  }
  out.push(separator === '{' ? '{}' : '}');
  // A long object's bytes are kept for the records that nest it.
  if (keep && totalLength(out.slice(start)) >= KEPT_JSON_LENGTH) {
    const utf8 = yield* joined(out.splice(start));
    rememberJsonBytes(value, utf8);
    out.push(utf8);
  }
}

function* build(value: unknown, keep: boolean): Generator<void, Uint8Array> {
  const pieces: Piece[] = [];
  yield* collect(value, pieces, keep);
  return yield* joined(pieces);
}

/**
 * The UTF-8 of `jsonText(value)` in a new array the caller may hand over, put together from the kept
 * UTF-8 of the long texts and objects inside it, so that they are not encoded again. Those objects' own
 * bytes are kept; the value's too with `keep` (one that later records nest), since keeping costs a copy.
 */
export function jsonBytes(value: unknown, keep = false): Uint8Array {
  return finish(build(value, keep));
}

// Runs steps straight through.
function finish<T>(steps: Generator<void, T>): T {
  for (;;) {
    const step = steps.next();
    if (step.done === true) return step.value;
  }
}

// The next task: a timer while the page is shown, so that timers queued meanwhile run between the steps;
// a message to itself while it is hidden, where timers are held back for up to a second each and a save
// must not take that long.
const nextTask = () => new Promise<void>((resolve) => {
  const hidden = typeof document !== 'undefined' && document.visibilityState === 'hidden';
  if (!hidden || typeof MessageChannel !== 'function') {
    setTimeout(resolve, 0);
    return;
  }
  const channel = new MessageChannel();
  channel.port1.onmessage = () => {
    channel.port1.close();
    resolve();
  };
  channel.port2.postMessage(null);
});

// Runs steps, letting other tasks run between them.
async function inSteps<T>(steps: Generator<void, T>): Promise<T> {
  for (;;) {
    const step = steps.next();
    if (step.done === true) return step.value;
    await nextTask();
  }
}

/** `jsonBytes(value, keep)`, letting other tasks run between its long encodings and copies. */
export function jsonBytesInSteps(value: unknown, keep = false): Promise<Uint8Array> {
  return inSteps(build(value, keep));
}

/** Records whose JSON text is at least this long are bound as UTF-8: the text would be encoded on the page. */
export const ENCODED_JSON_LENGTH = 65_536;

// The UTF-8 length of `text`, counted without encoding it. A lone surrogate is encoded as U+FFFD.
function utf8Length(text: string): number {
  let length = text.length;
  for (let index = 0; index < text.length; index += 1) {
    const code = text.charCodeAt(index);
    if (code < 0x80) continue;
    if (code < 0x800) {
      length += 1;
      continue;
    }
    const next = text.charCodeAt(index + 1);
    if (code >= 0xd800 && code < 0xdc00 && next >= 0xdc00 && next < 0xe000) index += 1;
    length += 2;
  }
  return length;
}

// True when the pieces' UTF-8 is at least ENCODED_JSON_LENGTH. A text's UTF-8 is from one to three bytes a
// UTF-16 unit, so the texts are counted only when those bounds fall on either side of the line.
function bindsAsBytes(pieces: readonly Piece[]): boolean {
  let bytes = 0;
  let units = 0;
  for (const piece of pieces) {
    if (typeof piece === 'string') units += piece.length;
    else bytes += piece.length;
  }
  if (bytes + units >= ENCODED_JSON_LENGTH) return true;
  if (bytes + 3 * units < ENCODED_JSON_LENGTH) return false;
  for (const piece of pieces) if (typeof piece === 'string') bytes += utf8Length(piece);
  return bytes >= ENCODED_JSON_LENGTH;
}

function* parameter(value: unknown): Generator<void, string | EncodedText> {
  const pieces: Piece[] = [];
  yield* collect(value, pieces, false);
  if (bindsAsBytes(pieces)) return { utf8: yield* joined(pieces) };
  // A short record nesting kept bytes is rare (a nested object of 16 to 64 KB); its text is written again.
  return pieces.every((piece) => typeof piece === 'string') ? pieces.join('') : jsonText(value);
}

/**
 * The JSON text of `value` as a statement parameter: its UTF-8, made from kept pieces, when that is at least
 * ENCODED_JSON_LENGTH long, else the text. Either is made once, from the same pieces, in steps that let
 * other tasks run between the long encodings and copies of a save's records.
 */
export async function jsonParameter(value: unknown): Promise<string | EncodedText> {
  if (typeof value !== 'string' && (typeof value !== 'object' || value === null)) return jsonText(value);
  return inSteps(parameter(value));
}
