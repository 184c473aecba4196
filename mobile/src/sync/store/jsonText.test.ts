import fc from 'fast-check';
import { describe, expect, it, vi } from 'vitest';
import { rememberJsonBytes, rememberStringJsonBytes } from '@/editor/drafts';
import { ENCODED_JSON_LENGTH, jsonBytes, jsonBytesInSteps, jsonParameter, jsonText, rememberJsonText, sameJsonText } from './jsonText';

const LONG = 'x'.repeat(20_000);
// Bytes as hex, so that a difference shows where it starts rather than a diff of every byte.
const utf8 = (text: string) => Buffer.from(new TextEncoder().encode(text)).toString('hex');
const hex = (bytes: Uint8Array | undefined) => (bytes === undefined ? undefined : Buffer.from(bytes).toString('hex'));

describe('jsonText', () => {
  it('writes the same text as JSON.stringify, with the kept texts of the objects inside reused', () => {
    const jsonValue = fc.jsonValue({ maxDepth: 4 });
    fc.assert(
      fc.property(fc.dictionary(fc.string(), fc.oneof(jsonValue, fc.constant(undefined), fc.constant(LONG))), jsonValue, (record, inner) => {
        const nested = { inner, record, long: { text: LONG, record } };
        expect(jsonText(nested)).toBe(JSON.stringify(nested));
        // Asked again, the kept texts come back unchanged.
        expect(jsonText({ again: nested.long, record })).toBe(JSON.stringify({ again: nested.long, record }));
      }),
    );
    // 100 records of many 20,000-character texts, each written twice and compared: under a second on an idle
    // machine, many times that on a busy machine with two cores.
  }, 30_000);

  it('leaves values with their own JSON form, arrays and prototypes to JSON.stringify', () => {
    class Point { constructor(readonly x: number) {} }
    const values: unknown[] = [
      { at: new Date(0), list: [undefined, () => 1, LONG], point: new Point(1), missing: undefined, n: Number.NaN },
      Object.assign(Object.create(null) as object, { b: 1, a: [LONG] }),
      [{ a: 1 }, LONG],
      undefined,
      null,
      '\u2028"quoted"\\',
    ];
    for (const value of values) expect(jsonText(value)).toBe(JSON.stringify(value));
  });

  it('reuses a text remembered for an object, as the projection worker hands it over', () => {
    const snapshot = { doc: { text: LONG } };
    rememberJsonText(snapshot, JSON.stringify(snapshot));
    expect(jsonText({ snapshot })).toBe(JSON.stringify({ snapshot }));
    expect(sameJsonText({ snapshot }, JSON.parse(JSON.stringify({ snapshot })))).toBe(true);
    expect(sameJsonText({ a: 1, b: 2 }, { b: 2, a: 1 })).toBe(false);
  });
});

describe('jsonBytes', () => {
  // Values as a save nests them: long texts and objects shared between records, some of them with UTF-8
  // handed over by a worker, any characters (lone surrogates, U+2028, a leading U+FEFF) included.
  const text = fc.oneof(fc.string({ unit: 'binary' }), fc.string({ unit: 'binary', minLength: 1 }).map((piece) => `\ufeff${piece.repeat(Math.ceil(20_000 / piece.length))}`));
  // Long arrays are written a part at a time: items JSON writes as null or through toJSON among them.
  const item = fc.oneof(fc.jsonValue({ maxDepth: 1 }), fc.constant(undefined), fc.constant(() => 1), fc.constant(Symbol('s')), fc.constant(new Date(0)));
  const leaf = fc.oneof(fc.jsonValue({ maxDepth: 2 }), text, fc.constant(undefined), fc.constant(new Date(0)), fc.constant([LONG, 1]), fc.array(item, { minLength: 60, maxLength: 200 }));
  const record = fc.dictionary(fc.string({ unit: 'binary' }), leaf, { maxKeys: 5 });

  it('is the UTF-8 of jsonText and of JSON.stringify, for records nesting shared and worker-made pieces, at once or in steps', async () => {
    await fc.assert(
      fc.asyncProperty(record, record, text, fc.boolean(), fc.boolean(), async (inner, outer, body, fromWorker, stepsFirst) => {
        const document = { ...inner, body };
        if (fromWorker) {
          rememberJsonBytes(inner, new TextEncoder().encode(JSON.stringify(inner)));
          rememberStringJsonBytes(body, new TextEncoder().encode(JSON.stringify(body)));
        }
        const draft = { original: inner, document, outer };
        const payload = { editorV2: draft, body, list: [document] };
        for (const value of [document, draft, payload, { ...payload, again: draft }]) {
          const expected = utf8(JSON.stringify(value));
          // In steps first, the pieces it keeps serve the whole build after it, and the other way round.
          if (stepsFirst) expect(hex(await jsonBytesInSteps(value))).toBe(expected);
          expect(hex(jsonBytes(value))).toBe(expected);
          expect(hex(jsonBytes(value, true))).toBe(expected);
          expect(hex(jsonBytes(value))).toBe(expected);
          expect(utf8(jsonText(value))).toBe(expected);
          expect(hex(await jsonBytesInSteps(value))).toBe(expected);
        }
      }),
      { numRuns: 80 },
    );
  }, 60_000);

  it.each<[string, (value: unknown) => Promise<Uint8Array>]>([
    ['its bytes', (value) => jsonBytesInSteps(value)],
    ['its statement parameter', async (value) => {
      const parameter = await jsonParameter(value);
      if (typeof parameter === 'string') throw new Error('a long record bound as text');
      return parameter.utf8;
    }],
  ])('lets other tasks run between the long encodings and copies of a record while making %s', async (_name, make) => {
    const body = `${'한'.repeat(150_000)}\u2028`;
    const original = { id: 'a', body };
    const record = { draft: { original, snapshot: { text: `${body}!` } }, body: `${body}?` };
    let finished = false;
    const building = make(record).then((built) => {
      finished = true;
      return built;
    });
    // Promise callbacks alone never finish it: it waits for tasks of its own.
    for (let turn = 0; turn < 100; turn += 1) await Promise.resolve();
    expect(finished).toBe(false);
    expect(hex(await building)).toBe(utf8(JSON.stringify(record)));
  });

  it('writes a long array of short objects, as a snapshot\'s blocks, over several steps', async () => {
    const blocks = Array.from({ length: 3_000 }, (_, index) => ({ type: 'paragraph', content: [{ type: 'text', text: `${index} ${'word '.repeat(40)}` }] }));
    const record = { snapshot: { doc: { type: 'doc', content: blocks } }, lengths: blocks.map((_, index) => index) };
    const expected = utf8(JSON.stringify(record));
    const stringify = vi.spyOn(JSON, 'stringify');
    try {
      expect(hex(await jsonBytesInSteps(record))).toBe(expected);
      // No one serialisation wrote the blocks at once.
      const longest = Math.max(...stringify.mock.results.map(({ value }) => (typeof value === 'string' ? value.length : 0)));
      expect(longest).toBeLessThan(65_536);
    } finally {
      stringify.mockRestore();
    }
  });

  it('waits on no timer in a hidden page, where timers are held back', async () => {
    const record = { original: { body: 'x'.repeat(300_000) }, body: 'y'.repeat(300_000) };
    vi.stubGlobal('document', { visibilityState: 'hidden' });
    vi.useFakeTimers();
    try {
      // Fake timers never fire here: a build that waited on one would never finish.
      expect(hex(await jsonBytesInSteps(record))).toBe(utf8(JSON.stringify(record)));
    } finally {
      vi.useRealTimers();
      vi.unstubAllGlobals();
    }
  });

  it('encodes texts of several steps\' length in parts that split no surrogate pair and escape as the whole', async () => {
    // Past the length encoded in one step (256 K units), with the pieces' pairs, lone surrogates and
    // escaped characters falling on the parts' ends.
    // The texts are made inside, so that a failure shows the piece and shift rather than the whole text.
    const pieces = fc.tuple(fc.string({ unit: 'binary', minLength: 1, maxLength: 12 }), fc.integer({ min: 0, max: 12 }));
    const textOf = (made: [string, number] | null) => (made === null
      ? `${'x'.repeat(262_143)}\u{1F600}"\ud800${'y'.repeat(262_144)}\u{1F600}`
      : `${'x'.repeat(262_144 - made[1])}${made[0].repeat(Math.ceil(300_000 / made[0].length))}`);
    await fc.assert(
      fc.asyncProperty(fc.option(pieces, { freq: 5 }), fc.boolean(), async (made, keptText) => {
        const text = textOf(made);
        const record = { text, list: [text], nested: { text: `${text}!` } };
        if (keptText) rememberJsonText(record.nested, JSON.stringify(record.nested));
        const expected = utf8(JSON.stringify(record));
        expect(hex(await jsonBytesInSteps(record))).toBe(expected);
        expect(hex(jsonBytes({ ...record }))).toBe(expected);
      }),
      { numRuns: 25 },
    );
  }, 60_000);

  it('hands out a new array each time, so a caller may give it away', () => {
    const value = { long: { text: LONG } };
    const first = jsonBytes(value);
    const copy = hex(first);
    structuredClone(first, { transfer: [first.buffer] });
    expect(first.length).toBe(0);
    expect(hex(jsonBytes(value))).toBe(copy);
  });

  it('binds a record as bytes exactly when its UTF-8 reaches the limit, deciding from its pieces before joining them', async () => {
    // Records around the line: ASCII padding, text of one to four bytes a character (lone surrogates too)
    // and sometimes a nested piece whose bytes a worker made, so that only a count of the texts decides.
    const size = (value: unknown) => Buffer.byteLength(JSON.stringify(value));
    const near = fc.record({
      tail: fc.string({ unit: 'binary', minLength: 1, maxLength: 30 }),
      repeat: fc.integer({ min: 0, max: 1_500 }),
      offset: fc.integer({ min: -40, max: 40 }),
      nested: fc.boolean(),
    }).map(({ tail, repeat, offset, nested }) => {
      const inner = { text: `${tail.repeat(repeat)}${'n'.repeat(nested ? 17_000 : 0)}` };
      if (nested) rememberJsonBytes(inner, new TextEncoder().encode(JSON.stringify(inner)));
      const rest = { inner, pad: '' };
      return { inner, pad: 'x'.repeat(Math.max(0, ENCODED_JSON_LENGTH - size(rest) + offset)) };
    });
    await fc.assert(
      fc.asyncProperty(near, fc.jsonValue({ maxDepth: 2 }), async (record, extra) => {
        for (const value of [record, { record, extra }]) {
          const parameter = await jsonParameter(value);
          expect(typeof parameter === 'string' ? 'text' : 'bytes').toBe(size(value) >= ENCODED_JSON_LENGTH ? 'bytes' : 'text');
          if (typeof parameter === 'string') expect(parameter).toBe(JSON.stringify(value));
          else expect(hex(parameter.utf8)).toBe(utf8(JSON.stringify(value)));
        }
      }),
      { numRuns: 150 },
    );
    // 300 records of about the binding limit, each bound, written and compared: a second or two on an idle
    // machine, many times that on a busy machine with two cores.
  }, 30_000);

  it.each<[string, unknown, 'text' | 'bytes']>([
    ['a short record as text', { a: 1 }, 'text'],
    ['a record one byte short of the limit as text', { a: 'x'.repeat(ENCODED_JSON_LENGTH - 9) }, 'text'],
    ['a record at the limit as bytes', { a: 'x'.repeat(ENCODED_JSON_LENGTH - 8) }, 'bytes'],
    ['a record whose characters take several bytes as bytes', { a: '한'.repeat(ENCODED_JSON_LENGTH / 3) }, 'bytes'],
  ])('binds %s', async (_name, value, form) => {
    const parameter = await jsonParameter(value);
    expect(typeof parameter === 'string' ? 'text' : 'bytes').toBe(form);
    expect(typeof parameter === 'string' ? parameter : new TextDecoder().decode(parameter.utf8)).toBe(JSON.stringify(value));
  });
});
