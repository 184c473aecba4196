import { describe, expect, it } from 'vitest';
import type { Resource } from '@/resources/catalog';
import { type ResourceFilter, type ResourceLibraryView, connectedResources, shownSelection, visibleResources } from './visibleResources';

const entry = (id: string, fields: Partial<Resource> = {}): Resource => ({
  id, title: id, kind: 'note', location: '', mimeType: 'text/plain', notes: '', updatedAt: '2026-01-01T00:00:00.000Z', bookIds: [], favorite: false, ...fields,
});

const items: Resource[] = [
  entry('plot', { bookIds: ['open'], tags: ['Twist'], favorite: true }),
  entry('secret', { bookIds: ['locked'], notes: 'hidden plan' }),
  entry('shared', { bookIds: ['open', 'gone'], kind: 'link', location: 'https://example.org/' }),
  entry('document-ref-d1', { kind: 'document', location: 'd1', title: 'Old title', bookIds: ['open'] }),
  entry('ISTANBUL', { kind: 'file', location: 'bookmark:AAA', notes: 'Map' }),
];

const library: ResourceLibraryView = {
  bookIds: new Set(['open', 'locked']),
  availableBookIds: new Set(['open']),
  documentTitles: new Map([['d1', 'Chapter One']]),
  locale: 'en',
};

const all: ResourceFilter = { source: 'all', search: '', favoritesOnly: false };

describe('the visible list', () => {
  it.each<[string, Partial<ResourceFilter>, Partial<ResourceLibraryView>, string[]]>([
    ['hides what belongs to a locked book, keeps a deleted book\'s entries', {}, {}, ['plot', 'shared', 'document-ref-d1', 'ISTANBUL']],
    ['shows a book\'s entries once it is unlocked', {}, { availableBookIds: new Set(['open', 'locked']) }, ['plot', 'secret', 'shared', 'document-ref-d1', 'ISTANBUL']],
    ['hides everything attached while the lock state reloads', {}, { availableBookIds: new Set() }, ['ISTANBUL']],
    ['keeps one book\'s entries', { bookId: 'open' }, {}, ['plot', 'shared', 'document-ref-d1']],
    ['keeps references for "document"', { source: 'document' }, {}, ['document-ref-d1']],
    ['keeps every other kind for "attachment"', { source: 'attachment' }, {}, ['plot', 'shared', 'ISTANBUL']],
    ['keeps favourites only', { favoritesOnly: true }, {}, ['plot']],
    ['searches tags without regard to case', { search: 'twist' }, {}, ['plot']],
    ['searches notes', { search: 'MAP' }, {}, ['ISTANBUL']],
    ['searches a reference by its document\'s live title', { search: 'chapter one' }, {}, ['document-ref-d1']],
    ['no longer finds a reference by its stored title', { search: 'old title' }, {}, []],
    ['never finds a locked book\'s notes', { search: 'plan' }, {}, []],
    ['lower-cases in English', { search: 'istanbul' }, {}, ['ISTANBUL']],
    ['lower-cases in Turkish, where I becomes a dotless ı', { search: 'istanbul' }, { locale: 'tr' }, []],
    ['finds the Turkish lower case of I', { search: 'ıstanbul' }, { locale: 'tr' }, ['ISTANBUL']],
    ['combines the filters', { bookId: 'open', source: 'attachment', search: 'example' }, {}, []],
  ])('%s', (_name, filter, view, ids) => {
    expect(visibleResources(items, { ...library, ...view }, { ...all, ...filter }).map((item) => item.id)).toEqual(ids);
  });

  it('shows a reference under its document\'s current title', () => {
    expect(visibleResources(items, library, { ...all, source: 'document' })[0].title).toBe('Chapter One');
  });

  it.each<[string, string | undefined, boolean, string | undefined]>([
    ['keeps a visible selection', 'shared', false, 'shared'],
    ['falls back to the first entry on the wide layout', 'secret', true, 'plot'],
    ['has none on the narrow layout', 'secret', false, undefined],
    ['has none without a selection on the narrow layout', undefined, false, undefined],
  ])('selection: %s', (_name, selected, wide, shown) => {
    expect(shownSelection(visibleResources(items, library, all), selected, wide)).toBe(shown);
  });
});

describe('a book page\'s resources', () => {
  const documents = new Map([['d1', { title: 'Chapter One', bookId: 'open' }], ['d2', { title: 'Vault', bookId: 'locked' }]]);
  const attached: Resource[] = [
    entry('note', { bookIds: ['open'] }),
    entry('document-ref-d1', { kind: 'document', location: 'd1', title: 'Old', bookIds: ['open'] }),
    entry('document-ref-d2', { kind: 'document', location: 'd2', title: 'Vault', bookIds: ['open', 'locked'] }),
    entry('document-ref-gone', { kind: 'document', location: 'gone', bookIds: ['open'] }),
    entry('elsewhere', { bookIds: ['other'] }),
  ];
  it.each<[string, string, string[], string[]]>([
    ['lists what is attached, references only to open books\' existing documents', 'open', ['open'], ['note', 'document-ref-d1']],
    ['lists references to an unlocked book\'s documents', 'open', ['open', 'locked'], ['note', 'document-ref-d1', 'document-ref-d2']],
    ['lists nothing of a locked book', 'locked', ['open'], []],
  ])('%s', (_name, bookId, available, ids) => {
    expect(connectedResources(attached, bookId, new Set(available), documents).map((item) => item.id)).toEqual(ids);
  });

  it('labels a reference with its document\'s current title', () => {
    expect(connectedResources(attached, 'open', new Set(['open']), documents)[1].title).toBe('Chapter One');
  });
});
