import type { SqliteContentStore } from '@/content';
import { parseBlockDecoration } from '@/editor/markdown/blockComments';
import { documentPreviewText } from '@/editor/markdown/plainText';
import { bookPassword } from '@/security/stores';
import { type BookLockReader, readBookLocks } from '../loadHome';

/** A bookmarked paragraph of a document. */
export interface ParagraphBookmark {
  readonly documentId: string;
  readonly bookTitle: string;
  readonly documentTitle: string;
  /** Where the paragraph starts in the body. */
  readonly offset: number;
  readonly offsetUnit: 'codepoint';
  /** The paragraph's plain preview text, without its decoration. */
  readonly content: string;
  /** The document's time. */
  readonly updatedAt: string;
}

/**
 * The preview text of a paragraph whose leading block comment carries the bookmark flag; undefined for
 * any other paragraph, a checked one included (the reader takes either flag word as a bookmark).
 */
export function bookmarkedContent(paragraph: string): string | undefined {
  const { content, decoration } = parseBlockDecoration(paragraph);
  if (!decoration.bookmarked) return undefined;
  const comment = paragraph.slice(0, paragraph.indexOf('\n'));
  return comment.includes(' bookmarked ') ? documentPreviewText(content) : undefined;
}

/** The paragraph bookmarks of every book but those locked now, in the store's order. */
export async function loadBookmarks(
  getRepository: () => Promise<Pick<SqliteContentStore, 'listParagraphBookmarkCandidates'>>,
  locks: BookLockReader = bookPassword,
): Promise<ParagraphBookmark[]> {
  const [{ lockedBookIds }, repository] = await Promise.all([readBookLocks(locks), getRepository()]);
  const candidates = await repository.listParagraphBookmarkCandidates(lockedBookIds);
  return candidates.flatMap((candidate): ParagraphBookmark[] => {
    const content = bookmarkedContent(candidate.content);
    if (content === undefined) return [];
    return [{
      documentId: candidate.documentId,
      bookTitle: candidate.bookTitle,
      documentTitle: candidate.documentTitle,
      offset: candidate.offset,
      offsetUnit: 'codepoint',
      content,
      updatedAt: candidate.updatedAt,
    }];
  });
}
