import type { ChapterPlan } from '@/records';
import { manuscriptOrder } from './chapterPlan';

/** The orders of the book screen's list. */
export type DocumentSort = 'manuscript' | 'recent' | 'title' | 'type';

/** What the book screen's list reads of a document. */
export interface ListedDocument {
  readonly id: string;
  readonly bookId: string;
  readonly title: string;
  readonly body: string;
  readonly previewText?: string;
  readonly writingType?: string;
  readonly createdAt: string;
  readonly updatedAt: string;
}

const newest = (a: ListedDocument, b: ListedDocument) => Date.parse(b.updatedAt) - Date.parse(a.updatedAt) || 0;

/**
 * The book screen's list: the book's documents in manuscript order, those whose title, body or preview
 * contains the search text (lower-cased in the interface language), then ordered by the sort: manuscript
 * keeps the order, title by the language's collation, recent and type newest first.
 */
export function selectDocuments<T extends ListedDocument>(
  documents: readonly T[],
  bookId: string,
  query: string,
  sort: DocumentSort,
  language: string,
  plan?: ChapterPlan,
): T[] {
  const needle = query.trim().toLocaleLowerCase(language);
  const ordered = manuscriptOrder(documents.filter((document) => document.bookId === bookId), plan);
  const kept = needle === '' ? ordered : ordered.filter((document) =>
    `${document.title} ${document.body} ${document.previewText ?? ''}`.toLocaleLowerCase(language).includes(needle));
  if (sort === 'title') {
    const collator = new Intl.Collator(language);
    return [...kept].sort((a, b) => collator.compare(a.title, b.title));
  }
  if (sort === 'recent' || sort === 'type') return [...kept].sort(newest);
  return kept;
}
