import type { ContentStoreContext } from './contentStoreContext';

/** A bookmarked or checked paragraph of a document, offered as a bookmark. */
export interface BookmarkCandidate {
  readonly documentId: string;
  readonly bookTitle: string;
  readonly documentTitle: string;
  /** Where the paragraph starts in the body, in code points. */
  readonly offset: number;
  /** The paragraph, its block comment and closing blank line included. */
  readonly content: string;
  readonly updatedAt: string;
}

const BLOCK_COMMENT = '<!-- tavrin:block';
const FLAG_ENDINGS = [' bookmarked -->', ' checked -->'];

/** True when a paragraph begins with a block comment and a bookmark or check flag closes a comment after it. */
export function isBookmarkedParagraph(paragraph: string): boolean {
  return paragraph.startsWith(BLOCK_COMMENT) && FLAG_ENDINGS.some((ending) => paragraph.includes(ending, BLOCK_COMMENT.length));
}

/**
 * The paragraphs of a body with their starts in UTF-16 units: each runs up to and including the next
 * blank line (two line feeds), the last one to the end of the body.
 */
export function splitParagraphs(body: string): { start: number; text: string }[] {
  const paragraphs: { start: number; text: string }[] = [];
  let start = 0;
  while (start < body.length) {
    const gap = body.indexOf('\n\n', start);
    const end = gap < 0 ? body.length : gap + 2;
    paragraphs.push({ start, text: body.slice(start, end) });
    start = end;
  }
  return paragraphs;
}

const codePoints = (text: string) => {
  let count = 0;
  for (const _point of text) count += 1;
  return count;
};

/**
 * The bookmarked and checked paragraphs of live documents in live books outside the excluded books,
 * newest document first, then by document id and offset.
 */
export async function listParagraphBookmarkCandidates(
  context: ContentStoreContext,
  excludedBookIds: readonly string[],
): Promise<BookmarkCandidate[]> {
  // The excluded ids travel as one bound JSON list.
  const rows = await context.database.getAllAsync<{ id: string; title: string; body: string; updated_at: string; book_title: string }>(
    `SELECT d.id, d.title, d.body, d.updated_at, b.title AS book_title
     FROM documents d JOIN books b ON b.id = d.book_id AND b.deleted_at IS NULL
     WHERE d.deleted_at IS NULL AND instr(d.body, ?) > 0
       AND b.id NOT IN (SELECT value FROM json_each(?))
     ORDER BY d.updated_at DESC, d.id`,
    [BLOCK_COMMENT, JSON.stringify(excludedBookIds)],
  );
  const candidates: BookmarkCandidate[] = [];
  for (const row of rows) {
    let offset = 0;
    let counted = 0;
    for (const paragraph of splitParagraphs(row.body)) {
      offset += codePoints(row.body.slice(counted, paragraph.start));
      counted = paragraph.start;
      if (!isBookmarkedParagraph(paragraph.text)) continue;
      candidates.push({
        documentId: row.id,
        bookTitle: row.book_title,
        documentTitle: row.title,
        offset,
        content: paragraph.text,
        updatedAt: row.updated_at,
      });
    }
  }
  return candidates;
}
