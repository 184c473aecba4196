// Which published notes show, and in what order.
import type { ListedShare } from '@/sharing';

export type PublishedSort = 'recent' | 'oldest' | 'title';

const timeOf = (share: ListedShare) => share.descriptor?.sourceUpdatedAt ?? share.expiresAt;

/** Active shares only, filtered by title and book title and sorted. */
export function selectPublished(items: readonly ListedShare[], query: string, sort: PublishedSort, language?: string): ListedShare[] {
  const needle = query.trim().toLocaleLowerCase(language);
  const kept = items.filter((share) => share.status === 'active' && (needle === ''
    || `${share.descriptor?.title ?? ''} ${share.descriptor?.bookTitle ?? ''}`.toLocaleLowerCase(language).includes(needle)));
  if (sort === 'title') {
    const collator = new Intl.Collator(language);
    return kept.sort((a, b) => collator.compare(a.descriptor?.title ?? '', b.descriptor?.title ?? ''));
  }
  return kept.sort((a, b) => (sort === 'recent' ? timeOf(b).localeCompare(timeOf(a)) : timeOf(a).localeCompare(timeOf(b))));
}
