import { MessageChannel } from 'node:worker_threads';
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import type { SqlParameter, SqlValue } from '../databaseHandle';
import { ENCODED_TEXT_LENGTH, type WireValue, decodeParameters, encodeParameters, rememberTextUtf8 } from './textParameters';

const utf8 = (text: string) => new TextEncoder().encode(text);
const long = (piece: string) => piece.repeat(Math.ceil(ENCODED_TEXT_LENGTH / piece.length));
const lengthened = (piece: string) => `${piece}${long('é')}`;

// Through a real message port, as the worker receives them.
async function posted(parameters: readonly SqlParameter[]): Promise<{ bound: SqlValue[]; transferred: number }> {
  const { parameters: wire, transfer } = encodeParameters(parameters);
  const channel = new MessageChannel();
  const received = new Promise<WireValue[]>((resolve) => {
    channel.port2.once('message', (data: WireValue[]) => resolve(data));
  });
  channel.port1.postMessage(wire, transfer);
  const bound = decodeParameters(await received);
  channel.port1.close();
  channel.port2.close();
  return { bound, transferred: transfer.filter((buffer) => buffer.byteLength === 0).length };
}

// What SQLite stores of a text is its UTF-8 encoding as the binding makes it; blobs are stored as given.
const stored = (value: SqlValue) =>
  typeof value === 'string' ? `text ${Buffer.from(utf8(value)).toString('base64')}`
  : value instanceof Uint8Array ? `blob ${Buffer.from(value).toString('base64')}` : value;

describe('statement parameters to the SQLite worker', () => {
  it.each([
    ['short texts, numbers, null and blobs as they are', ['a', 1, 2n, null, new Uint8Array([0, 1, 255])], 0],
    ['a long text handed over as bytes', [long('{"body":"é 한국어 🙂\\n"}'), 'id'], 1],
    ['a long text that looks like a blob stays a text', [long('\u0000\u00ff'), new Uint8Array(ENCODED_TEXT_LENGTH)], 1],
    ['a long text with a lone surrogate stores what the binding would', [long('a\ud800b'), long('\udc00')], 2],
    ['a long text starting with a byte order mark keeps it', [long('\ufeff')], 1],
    ['one character short of the limit is copied', ['x'.repeat(ENCODED_TEXT_LENGTH - 1)], 0],
  ] as const)('%s', async (_name, parameters, handedOver) => {
    const { bound, transferred } = await posted(parameters);
    expect(transferred).toBe(handedOver);
    expect(bound.map(stored)).toEqual(parameters.map(stored));
    bound.forEach((value, index) => expect(typeof value).toBe(typeof parameters[index]));
  });

  it('stores the same bytes as the text posted itself, for any texts', async () => {
    const text = fc.oneof(fc.string({ unit: 'binary' }), fc.string({ unit: 'binary', minLength: 1 }).map(long));
    const value: fc.Arbitrary<SqlValue> = fc.oneof(text, fc.integer(), fc.constant(null), fc.uint8Array());
    await fc.assert(
      fc.asyncProperty(fc.array(value, { maxLength: 4 }), async (parameters) => {
        const { bound } = await posted(parameters);
        expect(bound.map(stored)).toEqual(parameters.map(stored));
      }),
      { numRuns: 40 },
    );
  });
});

describe('texts given as their UTF-8', () => {
  it('binds them as the text, handing their bytes over however short, and as the same text bound from a string', async () => {
    await fc.assert(
      fc.asyncProperty(fc.string({ unit: 'binary' }), fc.boolean(), async (piece, isLong) => {
        const text = isLong ? lengthened(piece) : piece;
        // A copied message (another window's request) loses the prototype; a plain object is what arrives.
        const { bound, transferred } = await posted([{ utf8: utf8(text) }, text, 7]);
        expect(transferred).toBe(isLong ? 2 : 1);
        expect(bound.map(stored)).toEqual([text, text, 7].map(stored));
        expect(typeof bound[0]).toBe('string');
      }),
      { numRuns: 40 },
    );
  });

  it('sends a copy of the UTF-8 kept for a long text as made elsewhere, which stays kept for the next statement', async () => {
    const body = lengthened('한국어 body ');
    const kept = utf8(body);
    rememberTextUtf8(body, kept);
    for (const parameters of [[body], [body, `${body}!`]]) {
      const { bound, transferred } = await posted(parameters);
      expect(transferred).toBe(parameters.length);
      expect(bound).toEqual(parameters);
    }
    expect(kept.length).toBe(Buffer.byteLength(body));
  });
});
