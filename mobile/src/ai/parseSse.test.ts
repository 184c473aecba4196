import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { AICompletionError } from './aiCompletionError';
import { EVENT_TOO_LARGE, MAX_SSE_EVENT_LENGTH, NO_BODY, parseSse } from './parseSse';
import { cutAt, drain, streamedResponse, utf8 } from './testing/streamedResponse';

const parse = (text: string, offsets: number[] = []) => drain(parseSse(streamedResponse(cutAt(utf8(text), offsets))));

describe('parseSse', () => {
  it.each([
    ['events separated by blank lines', 'data: {"a":1}\n\ndata: 2\n\n', [{ a: 1 }, 2]],
    ['"\\r\\n" line breaks like "\\n"', 'data: 1\r\n\r\ndata: 2\r\n\r\n', [1, 2]],
    ['mixed line breaks around the blank line', 'data: 1\n\r\ndata: 2\r\n\n', [1, 2]],
    ['other fields and comments ignored', ': keep-alive\n\nevent: delta\nid: 7\ndata: "x"\nretry: 5\n\n', ['x']],
    ['several data lines joined with a line break', 'data: [1,\ndata:  2]\n\n', [[1, 2]]],
    ['"data:" without a space', 'data:{"b":true}\n\n', [{ b: true }]],
    ['empty data and "[DONE]" produce nothing', 'data:\n\ndata: [DONE]\n\ndata: 3\n\n', [3]],
    ['"[DONE]" ends nothing by itself', 'data: [DONE]\n\ndata: 4\n\n', [4]],
    ['an unterminated last event is discarded', 'data: 1\n\ndata: 2\n', [1]],
    ['leading blank lines before the first event', '\n\ndata: 5\n\n', [5]],
  ])('%s', async (_name, text, expected) => {
    expect(await parse(text)).toEqual({ values: expected, error: undefined });
  });

  it('joins an event and a character split across pieces', async () => {
    const text = 'data: "항구 🌊"\n\ndata: "done"\n\n';
    const bytes = utf8(text);
    for (let offset = 0; offset <= bytes.length; offset += 1) {
      expect(await parse(text, [offset])).toEqual({ values: ['항구 🌊', 'done'], error: undefined });
    }
  });

  it('throws the JSON parser error after the events before it', async () => {
    const result = await parse('data: 1\n\ndata: {nope\n\ndata: 2\n\n');
    expect(result.values).toEqual([1]);
    expect(result.error).toBeInstanceOf(SyntaxError);
  });

  it('refuses a response without a body', async () => {
    const result = await drain(parseSse(new Response(null, { status: 200 })));
    expect(result.error).toEqual(new Error(NO_BODY));
  });

  it('cancels the body when the reader stops early', async () => {
    const response = streamedResponse([utf8('data: 1\n\n'), utf8('data: 2\n\n')]);
    for await (const value of parseSse(response)) {
      expect(value).toBe(1);
      break;
    }
    expect(response.cancelled()).toBe(true);
  });

  it('reads back any events however the body is cut', async () => {
    const value = fc.jsonValue().filter((v) => v !== null);
    const separator = fc.constantFrom('\n\n', '\r\n\r\n', '\n\r\n', '\r\n\n');
    await fc.assert(
      fc.asyncProperty(
        fc.array(fc.tuple(value, separator), { maxLength: 8 }),
        fc.array(fc.nat(), { maxLength: 6 }),
        async (events, cuts) => {
          // JSON.stringify with no indentation never contains a line break, so each event is one data line.
          const text = events.map(([v, end]) => `data: ${JSON.stringify(v)}${end}`).join('');
          const bytes = utf8(text);
          const result = await parse(text, cuts.map((cut) => cut % (bytes.length + 1)));
          expect(result).toEqual({ values: events.map(([v]) => JSON.parse(JSON.stringify(v))), error: undefined });
        },
      ),
      { numRuns: 300 },
    );
  });

  // One event's text of `length` characters: "data: " and a JSON string filling the rest.
  const eventOf = (length: number) => `data: "${'x'.repeat(length - 8)}"`;

  it('takes an event of the longest allowed length, however it is cut', async () => {
    const text = `data: 1\n\n${eventOf(MAX_SSE_EVENT_LENGTH)}\r\n\r\ndata: 2\n\n`;
    const bytes = utf8(text);
    const pieces = Array.from({ length: Math.ceil(bytes.length / 16_384) }, (_, index) => index * 16_384);
    for (const cuts of [[], pieces, [9, 10, bytes.length - 11, bytes.length - 12]]) {
      const result = await parse(text, cuts);
      expect(result.error).toBeUndefined();
      expect(result.values.map((value) => (typeof value === 'string' ? value.length : value))).toEqual([1, MAX_SSE_EVENT_LENGTH - 8, 2]);
    }
  });

  it.each([
    ['an event one character too long, whole', `data: 1\n\n${eventOf(MAX_SSE_EVENT_LENGTH + 1)}\n\ndata: 2\n\n`, [] as number[], false],
    ['an event one character too long, in 16 kB pieces', `data: 1\n\n${eventOf(MAX_SSE_EVENT_LENGTH + 1)}\r\n\r\ndata: 2\n\n`, 'pieces', false],
    // 8 MB without a blank line: refused once the event passes the limit, not held and searched to its end.
    ['8 MB of an event without an end, in 16 kB pieces', `data: 1\n\ndata: "${'y'.repeat(8_000_000)}`, 'pieces', true],
  ] as const)('refuses %s, after the events before it', async (_name, text, cuts, cancelled) => {
    const bytes = utf8(text);
    const offsets = cuts === 'pieces' ? Array.from({ length: Math.ceil(bytes.length / 16_384) }, (_, index) => index * 16_384) : cuts;
    const response = streamedResponse(cutAt(bytes, offsets));
    const result = await drain(parseSse(response));
    expect(result.values).toEqual([1]);
    expect(result.error).toEqual(new AICompletionError('UPSTREAM_ERROR', EVENT_TOO_LARGE));
    // A body that has not ended when the event is refused is cancelled.
    expect(response.cancelled()).toBe(cancelled);
  });
});
