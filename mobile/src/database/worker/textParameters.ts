import { type EncodedText, type SqlParameter, type SqlValue, isEncodedText } from '../databaseHandle';
import { KeptUtf8 } from '../keptUtf8';

// A long text parameter travels as its UTF-8 bytes. Posting a string copies it on the page's thread; the
// bytes' buffer is handed to the worker instead, which turns them back into the text SQLite binds.

/** A statement parameter as it travels to the worker. */
export type WireValue = SqlValue | EncodedText;

/** Texts at least this long travel as bytes; shorter ones are cheaper to copy. */
export const ENCODED_TEXT_LENGTH = 65_536;

const encoder = new TextEncoder();
// A leading U+FEFF is part of the text, not a mark to drop.
const decoder = new TextDecoder('utf-8', { ignoreBOM: true });

// Long texts whose UTF-8 was made elsewhere (a document's body, written in a worker): a statement binding
// one sends a copy of its bytes instead of encoding it.
const keptTexts = new KeptUtf8(4, ENCODED_TEXT_LENGTH);

/**
 * Keeps `utf8` as the UTF-8 of the long text `text`, for the statements that bind it, while `owner` lives
 * when one is given; the caller gives up the bytes.
 */
export function rememberTextUtf8(text: string, utf8: Uint8Array, owner?: object): void {
  keptTexts.remember(text, utf8, owner);
}

const utf8Of = (text: string): Uint8Array => keptTexts.find(text)?.slice() ?? encoder.encode(text);

/**
 * The parameters to post, long texts as bytes, with the buffers to hand over. The binding encodes
 * texts the same way (UTF-8, a lone surrogate as U+FFFD), so the stored bytes do not change. Texts
 * given as UTF-8 go as they are.
 */
export function encodeParameters(parameters: readonly SqlParameter[]): { parameters: WireValue[]; transfer: ArrayBuffer[] } {
  const transfer: ArrayBuffer[] = [];
  const wire = parameters.map((value): WireValue => {
    if (isEncodedText(value)) {
      const buffer = value.utf8.buffer as ArrayBuffer;
      if (!transfer.includes(buffer)) transfer.push(buffer);
      return { utf8: value.utf8 };
    }
    if (typeof value !== 'string' || value.length < ENCODED_TEXT_LENGTH) return value;
    const utf8 = utf8Of(value);
    transfer.push(utf8.buffer as ArrayBuffer);
    return { utf8 };
  });
  return { parameters: wire, transfer };
}

/** The parameters to bind, in the worker. */
export function decodeParameters(parameters: readonly WireValue[]): SqlValue[] {
  return parameters.map((value) => (isEncodedText(value) ? decodeText(value) : value));
}

/** The text of bytes given as UTF-8, as the binding reads them. */
export function decodeText(value: EncodedText): string {
  return decoder.decode(value.utf8);
}
