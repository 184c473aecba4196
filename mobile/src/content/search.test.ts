import { beforeAll, describe, expect, it } from 'vitest';
import { baseI18nInitialization, i18n } from '@/i18n';
import type { DocumentRecord } from '@/records';
import { containsPattern } from './search';
import { T0, seedBook, useContentFixture } from './testing';

const fixture = useContentFixture();
const at = (minute: number) => new Date(Date.parse(T0) + minute * 60_000).toISOString();
const documentOf = (id: string, title: string, body: string, minute: number): DocumentRecord => ({
  id, bookId: 'book-1', title, body, imageAttachmentIds: [], createdAt: T0, updatedAt: at(minute),
});

beforeAll(async () => {
  await baseI18nInitialization;
  await i18n.changeLanguage('en');
});

async function library() {
  const { store, context } = fixture();
  await seedBook(context, 'book-1', 'Sea stories');
  await store.saveDocument(documentOf('pct', 'Growth', 'We reached 100% today', 3));
  await store.saveDocument(documentOf('plain', 'Count', 'Only 100 of them', 2));
  await store.saveDocument(documentOf('under', 'snake_case', 'ab', 1));
  await store.saveDocument(documentOf('apostrophe', "Don't", 'The sea is calm', 4));
  return store;
}

describe('search', () => {
  it.each([
    ['100%', ['pct']],
    ['100', ['pct', 'plain']],
    ['e_c', ['under']],
    ['%', ['pct']],
    ["don't", []],
    ['sea"is', ['apostrophe']],
    ['   ', []],
  ])('"%s" finds %j', async (query, ids) => {
    const store = await library();
    expect((await store.searchDocuments(query)).map((hit) => hit.id)).toEqual(ids);
  });

  it('matches an apostrophe as a blank', async () => {
    const store = await library();
    await store.saveDocument(documentOf('spaced', 'Don t', 'x', 5));
    expect((await store.searchDocuments("Don't")).map((hit) => hit.id)).toEqual(['spaced']);
  });

  it('puts books ahead of documents of the same time, newest first, within the limit', async () => {
    const store = await library();
    await store.saveBook({ id: 'book-2', title: 'The sea', createdAt: T0, updatedAt: at(4) });
    const hits = await store.searchDocuments('sea');
    expect(hits.map((hit) => [hit.entityType, hit.id])).toEqual([['book', 'book-2'], ['document', 'apostrophe'], ['book', 'book-1']]);
    expect(hits[0]).toEqual({ id: 'book-2', entityType: 'book', title: 'The sea', snippet: 'Book', updatedAt: at(4) });
    expect(hits[1]).toMatchObject({ bookId: 'book-1', snippet: 'The <mark>sea</mark> is calm' });
    expect(await store.searchDocuments('sea', 2)).toHaveLength(2);
  });

  it('gives a document a plain-text snippet around the match, not its stored body', async () => {
    const store = await library();
    await store.saveDocument(documentOf('marked', 'Log', `<!-- tavrin:block bookmarked -->\n**${'word '.repeat(100).trim()}** the harbour ${'tail '.repeat(100)}`, 6));
    const [hit] = await store.searchDocuments('harbour');
    expect(hit.snippet).toMatch(/^… (word ){7}the <mark>harbour<\/mark> (tail )+.*…$/);
    expect(hit.snippet).not.toContain('tavrin:block');
    expect(hit.snippet).not.toContain('**');
  });

  it('escapes backslashes and wildcards in the pattern', () => {
    expect(containsPattern('a\\b%c_d')).toBe('%a\\\\b\\%c\\_d%');
  });
});
