import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { resourceMimeType } from './mimeType';
import type { Resource } from './resource';
import { addDocumentReference, linkResource, parseResourceCatalog, resourceCatalogText, resourceUrl } from './resourceCatalog';

const T = '2026-03-01T09:30:00.000Z';
const entry = (fields: Partial<Resource> & Record<string, unknown> = {}): Record<string, unknown> => ({
  id: 'r1', title: 'Map', kind: 'note', location: '', mimeType: 'text/plain', notes: '', updatedAt: T, bookIds: [], favorite: false, ...fields,
});
const catalog = (...resources: unknown[]) => JSON.stringify({ version: 1, resources });
const without = (key: string) => {
  const value = entry();
  delete value[key];
  return value;
};

describe('parseResourceCatalog', () => {
  it.each<[string, string, string]>([
    ['not JSON', '{"version":1,', 'Invalid resource catalog'],
    ['an array', '[]', 'Invalid resource catalog'],
    ['another version', JSON.stringify({ version: 2, resources: [] }), 'Invalid resource catalog'],
    ['resources not a list', JSON.stringify({ version: 1, resources: {} }), 'Invalid resource catalog'],
    ['an entry that is a list', catalog([]), 'Invalid resource'],
    ['an entry without notes', catalog(without('notes')), 'Invalid resource'],
    ['an entry without updatedAt', catalog(without('updatedAt')), 'Invalid resource'],
    ['an unknown kind', catalog(entry({ kind: 'video' as never })), 'Invalid resource'],
    ['book ids with a number', catalog(entry({ bookIds: ['b', 1] as never })), 'Invalid resource'],
    ['favorite as text', catalog(entry({ favorite: 'true' as never })), 'Invalid resource'],
    ['a memo that is null', catalog(entry({ memo: null as never })), 'Invalid resource'],
    ['createdAt that is no date', catalog(entry({ createdAt: 'yesterday' })), 'Invalid resource'],
    ['tags that are text', catalog(entry({ tags: 'a,b' as never })), 'Invalid resource'],
    ['document ids with null', catalog(entry({ documentIds: [null] as never })), 'Invalid resource'],
    ['a repeated id', catalog(entry(), entry({ title: 'Other' })), 'Duplicate resource ID'],
    ['a link to a file address', catalog(entry({ kind: 'link', location: 'file:///etc/passwd' })), 'Invalid resource URL'],
    ['a link that is no address', catalog(entry({ kind: 'link', location: 'example.com/page' })), 'Invalid resource URL'],
    ['a document reference of blanks', catalog(entry({ kind: 'document', location: '   ' })), 'Invalid document reference'],
    ['a document reference of 513 characters', catalog(entry({ kind: 'document', location: 'd'.repeat(513) })), 'Invalid document reference'],
  ])('refuses %s', (_, text, message) => {
    expect(() => parseResourceCatalog(text)).toThrow(message);
  });

  it('keeps exactly the known fields, optional ones when present, lists without duplicates and links normalized', () => {
    const parsed = parseResourceCatalog(catalog(
      entry({ extra: 'dropped', tags: ['a', 'b', 'a'], documentIds: ['d', 'd'], memo: '', createdAt: T }),
      entry({ id: 'r2', kind: 'link', location: '  HTTPS://Example.com  ' }),
      entry({ id: 'r3', kind: 'document', location: 'd'.repeat(512) }),
    ));
    expect(parsed[0]).toEqual({ ...entry({ tags: ['a', 'b'], documentIds: ['d'], memo: '', createdAt: T }) });
    expect(parsed[1]).toEqual(entry({ id: 'r2', kind: 'link', location: 'https://example.com/' }));
    expect(Object.keys(parsed[1])).not.toContain('tags');
    expect(parsed[2].location).toHaveLength(512);
  });

  it('takes 10,000 entries and refuses 10,001', () => {
    const entries = Array.from({ length: 10_001 }, (_, index) => entry({ id: `r${index}` }));
    expect(parseResourceCatalog(catalog(...entries.slice(0, 10_000)))).toHaveLength(10_000);
    expect(() => parseResourceCatalog(catalog(...entries))).toThrow('Catalog too large');
  });
});

describe('resourceUrl', () => {
  it.each([
    ['  http://example.com/a b  ', 'http://example.com/a%20b'],
    ['https://EXAMPLE.com:443/x/../y', 'https://example.com/y'],
  ])('normalizes %j', (text, address) => expect(resourceUrl(text)).toBe(address));

  it.each(['', 'mailto:a@example.com', 'javascript:alert(1)', '/relative', 'ftp://example.com'])('refuses %j', (text) => {
    expect(() => resourceUrl(text)).toThrow('Invalid resource URL');
  });
});

describe('resourceMimeType', () => {
  it.each([
    ['Paper.PDF', 'application/pdf'], ['photo.JPG', 'image/JPG'], ['photo.jpg', 'image/jpeg'], ['photo.Jpg', 'image/Jpg'],
    ['a.jpeg', 'image/jpeg'], ['a.PNG', 'image/PNG'], ['a.gif', 'image/gif'], ['a.webp', 'image/webp'],
    ['notes.TXT', 'text/plain'], ['draft.md', 'text/plain'], ['archive.tar.gz', 'application/octet-stream'],
    ['README', 'application/octet-stream'], ['pdf', 'application/octet-stream'],
  ])('%s is %s', (name, type) => expect(resourceMimeType(name)).toBe(type));
});

describe('book links and document references', () => {
  const note = parseResourceCatalog(catalog(entry({ bookIds: ['a'] })))[0];

  it('attaches a book once and detaches it', () => {
    expect(linkResource(linkResource(note, 'b', true), 'b', true).bookIds).toEqual(['a', 'b']);
    expect(linkResource(note, 'a', true)).toBe(note);
    expect(linkResource(note, 'a', false).bookIds).toEqual([]);
  });

  it('puts a new reference first, and attaches the book to an existing one instead of adding it twice', () => {
    const first = addDocumentReference([note], { id: 'doc', bookId: 'b1', title: 'Chapter' }, T);
    expect(first[0]).toEqual({
      id: 'document-ref-doc', title: 'Chapter', kind: 'document', location: 'doc', mimeType: 'application/x-tavrin-document-reference',
      notes: '', bookIds: ['b1'], favorite: false, createdAt: T, updatedAt: T,
    });
    const later = '2026-03-02T00:00:00.000Z';
    const second = addDocumentReference(first, { id: 'doc', bookId: 'b2', title: 'Chapter' }, later);
    expect(second).toHaveLength(2);
    expect(second[0]).toMatchObject({ bookIds: ['b1', 'b2'], updatedAt: later });
  });

  it('refuses a reference whose id another entry holds', () => {
    const squatter = parseResourceCatalog(catalog(entry({ id: 'document-ref-doc' })));
    expect(() => addDocumentReference(squatter, { id: 'doc', bookId: 'b', title: 'T' }, T)).toThrow('Resource identity collision');
  });
});

const text = fc.string({ maxLength: 12 });
const time = fc.date({ min: new Date('2000-01-01'), max: new Date('2100-01-01'), noInvalidDate: true }).map((date) => date.toISOString());
const list = fc.uniqueArray(fc.string({ maxLength: 6 }), { maxLength: 3 });
const anyResource: fc.Arbitrary<Resource> = fc.record({
  title: text, notes: text, updatedAt: time, bookIds: fc.array(text, { maxLength: 3 }), favorite: fc.boolean(),
  memo: fc.option(text, { nil: undefined }), createdAt: fc.option(time, { nil: undefined }),
  tags: fc.option(list, { nil: undefined }), documentIds: fc.option(list, { nil: undefined }),
  body: fc.oneof(
    fc.record({ kind: fc.constant('file' as const), location: fc.oneof(text, text.map((t) => `drive:${t}`), text.map((t) => `bookmark:${t}`)), mimeType: text }),
    fc.record({ kind: fc.constant('link' as const), location: fc.webUrl().map((address) => new URL(address).href), mimeType: fc.constant('text/plain') }),
    fc.record({ kind: fc.constant('note' as const), location: fc.constant(''), mimeType: fc.constant('text/plain') }),
    fc.record({ kind: fc.constant('document' as const), location: fc.string({ minLength: 1, maxLength: 512 }).filter((t) => t.trim() !== ''), mimeType: text }),
  ),
}, { requiredKeys: ['title', 'notes', 'updatedAt', 'bookIds', 'favorite', 'body'] }).map(({ body, ...rest }) => {
  const fields = Object.fromEntries(Object.entries(rest).filter(([, value]) => value !== undefined));
  return { id: '', ...fields, ...body } as unknown as Resource;
});

describe('catalogue text', () => {
  it('reads back every catalogue it writes, plain and indented', () => {
    fc.assert(fc.property(fc.array(anyResource, { maxLength: 8 }), fc.boolean(), (resources, indented) => {
      const withIds = resources.map((resource, index) => ({ ...resource, id: `id-${index}` }));
      expect(parseResourceCatalog(resourceCatalogText(withIds, indented ? 2 : undefined))).toEqual(withIds);
    }), { numRuns: 300 });
  });
});
