import { describe, expect, it } from 'vitest';
import { type PreferencesPayload, fieldKey } from './mergeState';
import { editPreferences, mergePreferences } from './preferencesRecord';
import { serializePreferences } from './serializePreferences';

const catalog = (...resources: Record<string, unknown>[]) => JSON.stringify({ version: 1, resources });
const resourcesOf = (payload: PreferencesPayload) => (JSON.parse(payload.resourceCatalog as string) as { resources: Record<string, unknown>[] }).resources;
const settings = (payload: PreferencesPayload) => {
  const { syncMergeV1: _state, ...rest } = payload;
  return rest;
};

// A stored record both devices start from.
const stored = editPreferences(
  { recentDaysSyncEnabled: false },
  {
    recentDays: 7,
    resourceCatalog: catalog({ id: 'r1', title: 'Atlas', tags: ['map'], notes: 'base', updatedAt: '2026-01-01' }),
  },
  'device-0',
  'initial',
);

describe('canonical serialisation', () => {
  it('sorts keys at every depth by code units and keeps array order', () => {
    expect(serializePreferences({ b: [{ z: 1, a: null }, 2], a: 'x', B: true, é: 1, skipped: undefined })).toBe(
      '{"B":true,"a":"x","b":[{"a":null,"z":1},2],"é":1}',
    );
  });
});

describe('local edits', () => {
  it('stamps the first edit on a device with the legacy clock and its own', () => {
    const edited = editPreferences({ recentDaysSyncEnabled: false }, { recentDaysSyncEnabled: true, recentDays: 7 }, 'dev', 'initial');
    const vector = { dev: 1, 'legacy:initial': 1 };
    expect(edited).toEqual({
      recentDays: 7,
      recentDaysSyncEnabled: true,
      syncMergeV1: {
        vector,
        fields: {
          [fieldKey(['setting', 'recentDays'])]: [{ clock: vector, value: 7 }],
          [fieldKey(['setting', 'recentDaysSyncEnabled'])]: [{ clock: vector, value: true }],
        },
      },
    });
  });

  it('rebuilds the catalogue in its fixed form', () => {
    const next = editPreferences(
      stored,
      {
        resourceCatalog: catalog(
          { documentIds: ['d'], id: 'r2', title: 'B', updatedAt: '2026-02-01' },
          { id: 'r1', title: 'Atlas', tags: ['map'], notes: 'base', updatedAt: '2026-01-01' },
          { id: 'r0', updatedAt: '2026-02-01' },
        ),
      },
      'device-0',
      'c0',
    );
    expect(next.resourceCatalog).toBe(
      catalog(
        { id: 'r0', updatedAt: '2026-02-01', bookIds: [], tags: [], documentIds: [] },
        { id: 'r2', title: 'B', updatedAt: '2026-02-01', documentIds: ['d'], bookIds: [], tags: [] },
        { id: 'r1', notes: 'base', title: 'Atlas', updatedAt: '2026-01-01', tags: ['map'], bookIds: [], documentIds: [] },
      ),
    );
  });

  it('records a removed setting as null and drops it from the payload', () => {
    const next = editPreferences(stored, { activityTimeZone: 'Asia/Seoul' }, 'd', 'c');
    const removed = editPreferences(next, { activityTimeZone: undefined }, 'd', 'c');
    expect(removed).not.toHaveProperty('activityTimeZone');
    expect(removed.syncMergeV1!.fields[fieldKey(['setting', 'activityTimeZone'])]).toEqual([
      { clock: removed.syncMergeV1!.vector, value: null },
    ]);
  });

  it.each([
    ['a catalogue of version 2', JSON.stringify({ version: 2, resources: [] }), 'Invalid resource catalog'],
    ['a catalogue without a resource list', JSON.stringify({ version: 1 }), 'Invalid resource catalog'],
    ['a catalogue that is not JSON', '{', 'Invalid resource catalog'],
    ['a resource without a text id', catalog({ id: 3 }), 'Invalid resource ID'],
  ])('refuses %s', (_, resourceCatalog, message) => {
    expect(() => editPreferences(stored, { resourceCatalog }, 'd', 'c')).toThrow(new Error(message));
  });
});

describe('merges', () => {
  const a = (edit: PreferencesPayload, base = stored) => editPreferences(base, edit, 'device-a', 'c0');
  const b = (edit: PreferencesPayload, base = stored) => editPreferences(base, edit, 'device-b', 'c0');
  const r1 = (more: Record<string, unknown>) => ({ id: 'r1', title: 'Atlas', tags: ['map'], notes: 'base', updatedAt: '2026-01-01', ...more });

  const scenarios: [string, PreferencesPayload, PreferencesPayload, (merged: PreferencesPayload) => void][] = [
    ['different settings keep both changes', a({ recentDays: 3 }), b({ activityTimeZone: 'UTC' }), (m) => {
      expect(settings(m)).toMatchObject({ recentDays: 3, activityTimeZone: 'UTC', recentDaysSyncEnabled: false });
    }],
    ['one setting changed twice keeps both values and shows the greater', a({ recentDays: 14 }), b({ recentDays: 3 }), (m) => {
      expect(m.recentDays).toBe(3);
      expect(m.syncMergeV1!.fields[fieldKey(['setting', 'recentDays'])].map((e) => e.value)).toEqual([14, 3]);
    }],
    ['a removed resource beats a concurrent title edit', a({ resourceCatalog: catalog() }), b({ resourceCatalog: catalog(r1({ title: 'Atlas 2' })) }), (m) => {
      expect(resourcesOf(m)).toEqual([]);
    }],
    ['a removed tag beats a concurrent add of the same tag', a({ resourceCatalog: catalog(r1({ tags: [] })) }), b({ resourceCatalog: catalog(r1({ tags: ['map', 'sea'] })) }), (m) => {
      expect(resourcesOf(m)[0].tags).toEqual(['sea']);
    }],
    ['concurrent notes are joined once each', a({ resourceCatalog: catalog(r1({ notes: 'from a' })) }), b({ resourceCatalog: catalog(r1({ notes: 'from b' })) }), (m) => {
      expect(resourcesOf(m)[0].notes).toBe('from a\n\nfrom b');
    }],
    ['identical concurrent notes appear once', a({ resourceCatalog: catalog(r1({ notes: 'same' })) }), b({ resourceCatalog: catalog(r1({ notes: 'same' })) }), (m) => {
      expect(resourcesOf(m)[0].notes).toBe('same');
    }],
    ['payloads without merge state keep differing settings as concurrent values', { recentDaysSyncEnabled: false, recentDays: 1 }, { recentDaysSyncEnabled: false, recentDays: 30 }, (m) => {
      expect(m.syncMergeV1!.vector).toEqual({ 'legacy:c0': 1, 'legacy:c1': 1 });
      expect(m.syncMergeV1!.fields[fieldKey(['setting', 'recentDays'])]).toHaveLength(2);
      expect(m.syncMergeV1!.fields[fieldKey(['setting', 'recentDaysSyncEnabled'])]).toHaveLength(2);
    }],
  ];

  it.each(scenarios)('%s, in either order', (_, left, right, verify) => {
    const forward = mergePreferences(left, right, 'c0', 'c1');
    const backward = mergePreferences(right, left, 'c1', 'c0');
    verify(forward);
    expect(backward).toEqual(forward);
    expect(serializePreferences(backward)).toBe(serializePreferences(forward));
  });

  it.each(scenarios)('%s: merging again changes nothing', (_, left, right) => {
    const merged = mergePreferences(left, right, 'c0', 'c1');
    expect(mergePreferences(merged, merged, 'c2', 'c2')).toEqual(merged);
    expect(mergePreferences(merged, left, 'c2', 'c0')).toEqual(merged);
  });

  it('returns the same fields and vector when merging a payload with itself', () => {
    const merged = mergePreferences(stored, stored, 'c0', 'c0');
    expect(merged.syncMergeV1).toEqual(stored.syncMergeV1);
    expect(settings(merged)).toEqual(settings(stored));
  });

  it('lets a device that has seen both values replace them with one', () => {
    const merged = mergePreferences(a({ recentDays: 14 }), b({ recentDays: 3 }), 'c0', 'c1');
    const resolved = editPreferences(merged, { recentDays: 30 }, 'device-a', 'c2');
    expect(resolved.syncMergeV1!.fields[fieldKey(['setting', 'recentDays'])]).toEqual([
      { clock: { 'device-0': 1, 'device-a': 2, 'device-b': 1, 'legacy:initial': 1 }, value: 30 },
    ]);
    // The other device, still holding its own value, takes the newer one on its next merge.
    expect(mergePreferences(b({ recentDays: 3 }), resolved, 'c1', 'c3').recentDays).toBe(30);
  });
});
