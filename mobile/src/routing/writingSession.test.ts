import { describe, expect, it, vi } from 'vitest';
import type { StringStore } from '@/storage';
import { resolveResumeTarget, type ResumeSources } from './resumeTarget';
import { defaultWritingSession, LocalWritingSessionStore, parseWritingSession, writingSessionKey } from './writingSession';

function memoryStore(): StringStore & { values: Map<string, string> } {
  const values = new Map<string, string>();
  return {
    values,
    get: async (key) => values.get(key) ?? null,
    set: async (key, value) => { values.set(key, value); },
    remove: async (key) => { values.delete(key); },
  };
}

const base = defaultWritingSession('doc-1', 'book-1');

describe('parseWritingSession', () => {
  it('accepts the defaults and every optional field at its edge', () => {
    expect(parseWritingSession(base)).toEqual(base);
    const full = {
      ...base, ratio: 0.8, editorVersion: 2, documentUpdatedAt: 't', proseSelection: { anchor: 0, head: 5 }, resourceId: 'r',
      selection: { start: 2, end: 2 },
    };
    expect(parseWritingSession(full)).toEqual(full);
    expect(parseWritingSession({ ...base, ratio: 0.2 })).not.toBeNull();
  });

  it.each([
    ['ratio below 0.2', { ratio: 0.19 }],
    ['ratio above 0.8', { ratio: 0.81 }],
    ['negative scroll', { editorScroll: -1 }],
    ['infinite scroll', { previewScroll: Infinity }],
    ['editor version 1', { editorVersion: 1 }],
    ['empty document id', { documentId: '' }],
    ['version 2', { version: 2 }],
    ['missing book id', { bookId: undefined }],
    ['text preview flag', { preview: 'true' }],
    ['fractional prose selection', { proseSelection: { anchor: 1.5, head: 2 } }],
    ['selection ending before its start', { selection: { start: 3, end: 2 } }],
  ])('refuses a record with %s', (_, change) => {
    expect(parseWritingSession({ ...base, ...change })).toBeNull();
  });
});

describe('LocalWritingSessionStore', () => {
  it('reads after queued writes, treats bad text as absent and keeps it', async () => {
    const storage = memoryStore();
    const store = new LocalWritingSessionStore(storage);
    void store.write('id', base);
    expect(await store.read('id')).toEqual(base);
    storage.values.set(writingSessionKey('id'), '{not json');
    expect(await store.read('id')).toBeNull();
    expect(storage.values.get(writingSessionKey('id'))).toBe('{not json');
  });

  it('a failed write rejects alone and later operations still run in order', async () => {
    const storage = memoryStore();
    const failing: StringStore = { ...storage, set: vi.fn().mockRejectedValueOnce(new Error('disk full')).mockImplementation(storage.set) };
    const store = new LocalWritingSessionStore(failing);
    const first = store.write('id', base);
    const second = store.write('id', { ...base, documentId: 'doc-2' });
    const third = store.clear('id');
    await expect(first).rejects.toThrow('disk full');
    await expect(second).resolves.toBeUndefined();
    await expect(third).resolves.toBeUndefined();
    expect(await store.read('id')).toBeNull();
  });

  it('changes see every write queued before them, so two writers of one record keep each other\'s fields', async () => {
    const store = new LocalWritingSessionStore(memoryStore());
    void store.write('id', base);
    const opened = store.update('id', (current) => current && { ...current, resourcesOpen: true, resourceId: 'r1' });
    const scrolled = store.update('id', (current) => current && { ...current, editorScroll: 120 });
    const nothing = store.update('other', (current) => current);
    await Promise.all([opened, scrolled, nothing]);
    expect(await store.read('id')).toEqual({ ...base, resourcesOpen: true, resourceId: 'r1', editorScroll: 120 });
    expect(await store.read('other')).toBeNull();
  });
});

describe('resolveResumeTarget', () => {
  function sources(overrides: Partial<ResumeSources> = {}): ResumeSources & { cleared: string[] } {
    const cleared: string[] = [];
    return {
      cleared,
      getStoredIdentity: async () => ({ id: 'lib' }),
      readSession: async () => base,
      clearSession: async (id) => { cleared.push(id); },
      documentExists: async () => true,
      ...overrides,
    };
  }

  it('resumes the editor of an existing document', async () => {
    expect(await resolveResumeTarget(sources())).toBe('/note/doc-1/edit');
  });

  it('opens the library without identity or record, keeping what is stored', async () => {
    const none = sources({ getStoredIdentity: async () => null });
    expect(await resolveResumeTarget(none)).toBe('/library');
    const empty = sources({ readSession: async () => null });
    expect(await resolveResumeTarget(empty)).toBe('/library');
    expect([...none.cleared, ...empty.cleared]).toEqual([]);
  });

  it('clears the record of a deleted document and opens the library', async () => {
    const gone = sources({ documentExists: async () => false });
    expect(await resolveResumeTarget(gone)).toBe('/library');
    expect(gone.cleared).toEqual(['lib']);
  });

  it('opens the library on any failure', async () => {
    expect(await resolveResumeTarget(sources({ documentExists: () => Promise.reject(new Error('no database')) }))).toBe('/library');
  });
});
