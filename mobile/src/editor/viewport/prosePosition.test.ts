import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import type { StringStore } from '@/storage';
import { type ProsePosition, ProsePositionStore, prosePositionKey, validProsePosition } from './prosePosition';

function memoryStorage(): StringStore & { data: Map<string, string> } {
  const data = new Map<string, string>();
  return {
    data,
    get: async (key) => data.get(key) ?? null,
    set: async (key, value) => void data.set(key, value),
    remove: async (key) => void data.delete(key),
  };
}

const at = { anchor: 3, head: 5, scrollTop: 120 };

describe('validProsePosition', () => {
  it.each([
    ['the plain form', at, true],
    ['with anchor, bottom and capture time', { ...at, viewport: { id: 'b-1', fraction: -1 }, atBottom: true, capturedAt: 0 }, true],
    ['a negative caret', { ...at, anchor: -1 }, false],
    ['a fractional caret', { ...at, head: 1.5 }, false],
    ['an infinite scroll offset', { ...at, scrollTop: Infinity }, false],
    ['an anchor without id', { ...at, viewport: { id: '', fraction: 0 } }, false],
    ['an anchor beyond one height', { ...at, viewport: { id: 'b', fraction: 1.01 } }, false],
    ['a textual bottom flag', { ...at, atBottom: 'yes' }, false],
    ['a negative capture time', { ...at, capturedAt: -5 }, false],
    ['nothing', null, false],
  ])('%s', (_name, value, valid) => {
    expect(validProsePosition(value)).toBe(valid);
  });
});

describe('ProsePositionStore', () => {
  it('answers a position only for the document time it was stored with', async () => {
    const store = new ProsePositionStore(memoryStorage());
    await store.write('me', 'doc', 't1', at);
    expect(await store.read('me', 'doc', 't1')).toEqual(at);
    expect(await store.read('me', 'doc', 't2')).toBeUndefined();
    expect(await store.read('other', 'doc', 't1')).toBeUndefined();
  });

  it('refuses an invalid position and ignores unreadable or foreign records', async () => {
    const storage = memoryStorage();
    const store = new ProsePositionStore(storage);
    await expect(store.write('me', 'doc', 't', { ...at, anchor: -1 })).rejects.toThrow('INVALID_PROSE_POSITION');
    expect(storage.data.size).toBe(0);
    for (const text of ['{', JSON.stringify({ version: 2, documentId: 'doc', documentUpdatedAt: 't', position: at }),
      JSON.stringify({ version: 1, documentId: 'other', documentUpdatedAt: 't', position: at }),
      JSON.stringify({ version: 1, documentId: 'doc', documentUpdatedAt: 't', position: { anchor: 'x' } })]) {
      storage.data.set(prosePositionKey('me', 'doc'), text);
      expect(await store.read('me', 'doc', 't')).toBeUndefined();
    }
  });

  it('drops a write captured before the latest one, and keeps call order otherwise', async () => {
    const store = new ProsePositionStore(memoryStorage());
    const newer = { ...at, anchor: 9, capturedAt: 2000 };
    const older = { ...at, anchor: 1, capturedAt: 1000 };
    await Promise.all([store.write('me', 'doc', 't', newer), store.write('me', 'doc', 't', older)]);
    expect(await store.read('me', 'doc', 't')).toEqual(newer);
    const latest = { ...at, anchor: 4, capturedAt: 3000 };
    await store.write('me', 'doc', 't', latest);
    expect(await store.read('me', 'doc', 't')).toEqual(latest);
  });

  it('reads back every valid position it wrote', async () => {
    const position = fc.record({
      anchor: fc.nat(), head: fc.nat(), scrollTop: fc.double({ min: 0, max: 1e9, noNaN: true }),
      viewport: fc.option(fc.record({ id: fc.string({ minLength: 1 }), fraction: fc.double({ min: -1, max: 1, noNaN: true }) }), { nil: undefined }),
      atBottom: fc.option(fc.boolean(), { nil: undefined }),
    }, { requiredKeys: ['anchor', 'head', 'scrollTop'] });
    await fc.assert(fc.asyncProperty(position, fc.string(), fc.string(), async (value, identity, documentId) => {
      const store = new ProsePositionStore(memoryStorage());
      await store.write(identity, documentId, 't', value as ProsePosition);
      expect(await store.read(identity, documentId, 't')).toEqual(JSON.parse(JSON.stringify(value)));
    }));
  });
});
