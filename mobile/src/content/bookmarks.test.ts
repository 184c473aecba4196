import { describe, expect, it } from 'vitest';
import type { DocumentRecord } from '@/records';
import { isBookmarkedParagraph, splitParagraphs } from './bookmarks';
import { T0, seedBook, useContentFixture } from './testing';

const fixture = useContentFixture();
const documentOf = (id: string, bookId: string, body: string, updatedAt = T0): DocumentRecord => ({
  id, bookId, title: `Title ${id}`, body, imageAttachmentIds: [], createdAt: T0, updatedAt,
});

describe('bookmark candidates', () => {
  it('splits paragraphs after each blank line', () => {
    expect(splitParagraphs('a\n\nb\n\n\nc')).toEqual([
      { start: 0, text: 'a\n\n' },
      { start: 3, text: 'b\n\n' },
      { start: 6, text: '\nc' },
    ]);
  });

  it.each([
    ['<!-- tavrin:block bookmarked -->\nText', true],
    ['<!-- tavrin:block color=primary checked -->\nText', true],
    ['<!-- tavrin:block color=primary -->\nText', false],
    ['<!-- tavrin:block bookmarked align=center -->\nText', false],
    ['Text <!-- tavrin:block bookmarked -->', false],
    ['<!-- tavrin:block Bookmarked -->\nText', false],
  ])('%j is a candidate: %s', (paragraph, expected) => {
    expect(isBookmarkedParagraph(paragraph)).toBe(expected);
  });

  it('gives offsets in code points, newest document first, and leaves out excluded and trashed books', async () => {
    const { store, context } = fixture();
    await seedBook(context, 'book-1', 'Kept');
    await seedBook(context, 'book-2', 'Excluded');
    await seedBook(context, 'book-3', 'Trashed');
    const marked = '<!-- tavrin:block bookmarked -->\nSea';
    const body = `😀 intro\n\n${marked}\n\nplain\n\n<!-- tavrin:block checked -->\nEnd`;
    await store.saveDocument(documentOf('old', 'book-1', body));
    await store.saveDocument(documentOf('new', 'book-1', marked, '2026-03-05T00:00:00.000Z'));
    await store.saveDocument(documentOf('other', 'book-2', marked));
    await store.saveDocument(documentOf('binned', 'book-3', marked));
    await store.deleteBook('book-3', T0);

    const candidates = await store.listParagraphBookmarkCandidates(['book-2']);
    expect(candidates.map(({ documentId, offset }) => [documentId, offset])).toEqual([
      ['new', 0],
      ['old', 9],
      ['old', 9 + [...`${marked}\n\nplain\n\n`].length],
    ]);
    expect(candidates[1]).toEqual({
      documentId: 'old', bookTitle: 'Kept', documentTitle: 'Title old', offset: 9, content: `${marked}\n\n`, updatedAt: T0,
    });
    expect(candidates[2].content).toBe('<!-- tavrin:block checked -->\nEnd');
    expect(await store.listParagraphBookmarkCandidates(["book-1' OR 1=1 --", 'book-1'])).toHaveLength(1);
  });
});
