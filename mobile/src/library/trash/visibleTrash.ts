import type { TrashItem } from '@/content';

/** A trash item as the trash screen shows it. */
export interface TrashEntry extends TrashItem {
  /** A book that is locked now: its writing is counted, never named. */
  readonly concealed?: true;
}

/**
 * The trash without what locked books would give away: trashed writing of a locked book is left out,
 * and a locked trashed book keeps its entry (so it can be restored) with its writing only counted.
 */
export function visibleTrash(items: readonly TrashItem[], lockedBookIds: readonly string[]): TrashEntry[] {
  const locked = new Set(lockedBookIds);
  return items.flatMap((item): TrashEntry[] => {
    if (item.entityType === 'book') return [locked.has(item.id) ? { ...item, concealed: true } : item];
    return item.bookId !== undefined && locked.has(item.bookId) ? [] : [item];
  });
}
