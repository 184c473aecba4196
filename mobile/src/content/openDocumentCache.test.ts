import { describe, expect, it } from 'vitest';
import type { DocumentRecord } from '@/records';
import { OPEN_DOCUMENT_LIMIT, OpenDocumentCache, documentCost } from './openDocumentCache';

const doc = (id: string, body = 'x'): DocumentRecord => ({
  id, bookId: 'b', title: 'T', body, imageAttachmentIds: [], createdAt: 't', updatedAt: 't',
});

describe('open-document cache', () => {
  it('charges twice the text of body, title, manuscript JSON and image ids, plus 512', () => {
    expect(documentCost(doc('a', 'abc'))).toBe(2 * (3 + 1 + 2 + 0) + 512);
    const rich = { ...doc('a', '😀'), imageAttachmentIds: ['ab', 'cd'], manuscript: { manuscriptId: 'a', stage: 1 } };
    expect(documentCost(rich)).toBe(2 * (2 + 1 + JSON.stringify(rich.manuscript).length + 4) + 512);
  });

  it('evicts the least recently opened document when a thirteenth arrives', () => {
    const cache = new OpenDocumentCache();
    for (let i = 1; i <= OPEN_DOCUMENT_LIMIT; i += 1) cache.set(`d${i}`, 'v', doc(`d${i}`));
    expect(cache.get('d1', 'v')).toBeDefined();
    cache.set('d13', 'v', doc('d13'));
    expect(cache.ids()).toHaveLength(OPEN_DOCUMENT_LIMIT);
    expect(cache.get('d2', 'v')).toBeUndefined();
    expect(cache.ids()[0]).toBe('d3');
    expect(cache.ids().slice(-2)).toEqual(['d1', 'd13']);
  });

  it('keeps a document larger than the whole budget, alone, and drops entries of another version', () => {
    const cache = new OpenDocumentCache(2048);
    cache.set('small', 'v', doc('small'));
    cache.set('huge', 'v', doc('huge', 'y'.repeat(4096)));
    expect(cache.ids()).toEqual(['huge']);
    expect(cache.totalCost).toBe(documentCost(doc('huge', 'y'.repeat(4096))));
    cache.set('small', 'v', doc('small'));
    expect(cache.ids()).toEqual(['small']);
    expect(cache.get('small', 'other')).toBeUndefined();
    expect(cache.ids()).toEqual([]);
    expect(cache.totalCost).toBe(0);
  });
});
