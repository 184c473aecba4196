import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { jsonText, rememberJsonText, sameJsonText } from './jsonText';

const LONG = 'x'.repeat(20_000);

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
  });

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
