import { describe, expect, it, vi } from 'vitest';
import type { StringStore } from '@/storage/stringStore';
import { createTypographyCommit, DEFAULT_TYPOGRAPHY, parseTypographyPreference, resolveDocumentTypography, type Typography } from './typography';

function memoryStore(initial: Record<string, string> = {}, failSetAt: number[] = []) {
  const data = new Map(Object.entries(initial));
  let sets = 0;
  const store: StringStore = {
    get: async (key) => data.get(key) ?? null,
    set: async (key, value) => {
      sets += 1;
      if (failSetAt.includes(sets)) throw new Error(`write ${sets} failed`);
      data.set(key, value);
    },
    remove: async (key) => { data.delete(key); },
  };
  return { store, data };
}

const ridi: Typography = { font: 'ridi', size: 'large', lineSpacing: 'relaxed', bodyWidth: 'wide' };

describe('typography', () => {
  it('keeps allowed fields and defaults the rest', () => {
    expect(parseTypographyPreference('{"font":"ridi","size":"huge"}')).toEqual({ ...DEFAULT_TYPOGRAPHY, font: 'ridi' });
    expect(parseTypographyPreference('not json')).toEqual(DEFAULT_TYPOGRAPHY);
    expect(parseTypographyPreference('[1]')).toEqual(DEFAULT_TYPOGRAPHY);
    expect(resolveDocumentTypography(parseTypographyPreference('{"font":"ridi","size":"huge"}'), true)).toEqual({
      fontFamily: 'RIDIBatang', headingFontFamily: 'RIDIBatang', fontSize: 14, lineHeight: 28, maxWidth: 720,
    });
    expect(resolveDocumentTypography(ridi, false)).toEqual({ fontSize: 18, lineHeight: 38, maxWidth: 880 });
    expect(resolveDocumentTypography({ ...DEFAULT_TYPOGRAPHY, size: 'small', lineSpacing: 'compact', bodyWidth: 'narrow' }, true))
      .toMatchObject({ fontFamily: 'Inter_400Regular', headingFontFamily: 'Inter_700Bold', fontSize: 12, lineHeight: 20, maxWidth: 560 });
  });

  it('commits, and rolls back a commit aborted after its write', async () => {
    const { store, data } = memoryStore({ 'appearance.typography': '{"font":"inter"}' });
    const committed = vi.fn();
    const commit = createTypographyCommit(store, committed);
    const controller = new AbortController();
    const setSpy = vi.spyOn(store, 'set');
    setSpy.mockImplementationOnce(async (key, value) => { data.set(key, value); controller.abort(); });
    await expect(commit(ridi, controller.signal)).rejects.toThrow();
    expect(data.get('appearance.typography')).toBe('{"font":"inter"}');
    expect(committed).not.toHaveBeenCalled();

    await commit(ridi);
    expect(JSON.parse(data.get('appearance.typography') ?? '')).toEqual(ridi);
    expect(committed).toHaveBeenCalledWith(ridi);
  });

  it('removes a value that was not there, reports a failed rollback, and keeps the chain going', async () => {
    const fresh = memoryStore({}, [1]);
    const commit = createTypographyCommit(fresh.store, () => undefined);
    await expect(commit(ridi)).rejects.toThrow('write 1 failed');
    expect(fresh.data.has('appearance.typography')).toBe(false);

    const stuck = memoryStore({ 'appearance.typography': 'old' }, [1, 2]);
    const failing = createTypographyCommit(stuck.store, () => undefined);
    await expect(failing(ridi)).rejects.toThrow('TYPOGRAPHY_ROLLBACK_FAILED');
    await failing(ridi);
    expect(JSON.parse(stuck.data.get('appearance.typography') ?? '')).toEqual(ridi);
  });
});
