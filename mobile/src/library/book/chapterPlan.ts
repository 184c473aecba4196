import type { ChapterPlan } from '@/records';

/** What ordering and numbering read of a document. */
export interface PlannedDocument {
  readonly id: string;
  readonly createdAt: string;
  readonly writingType?: string;
}

const EMPTY_PLAN: ChapterPlan = { order: [], unnumbered: [] };

/**
 * Documents in manuscript order: by their place in the plan's `order` (documents not in it after all
 * others), then by creation time, then by id.
 */
export function manuscriptOrder<T extends PlannedDocument>(documents: readonly T[], plan: ChapterPlan | undefined): T[] {
  const place = new Map((plan ?? EMPTY_PLAN).order.map((id, index) => [id, index]));
  const rank = (document: T) => place.get(document.id) ?? Number.POSITIVE_INFINITY;
  return [...documents].sort((a, b) => {
    const byPlan = rank(a) - rank(b);
    if (byPlan !== 0 && !Number.isNaN(byPlan)) return byPlan;
    if (a.createdAt !== b.createdAt) return a.createdAt < b.createdAt ? -1 : 1;
    return a.id < b.id ? -1 : a.id > b.id ? 1 : 0;
  });
}

/**
 * Chapter numbers along the manuscript order: every ordinary document (no writing type) that is not
 * unnumbered takes the next number from 1; structured documents never take one.
 */
export function chapterNumbers(ordered: readonly PlannedDocument[], plan: ChapterPlan | undefined): Map<string, number> {
  const unnumbered = new Set((plan ?? EMPTY_PLAN).unnumbered);
  const numbers = new Map<string, number>();
  for (const document of ordered) {
    if (document.writingType !== undefined || unnumbered.has(document.id)) continue;
    numbers.set(document.id, numbers.size + 1);
  }
  return numbers;
}

/** The plan after a reorder: the ids in their new order, then the old order's other ids; `unnumbered` kept. */
export function reorderedPlan(plan: ChapterPlan | undefined, orderedIds: readonly string[], unnumbered?: readonly string[]): ChapterPlan {
  const old = plan ?? EMPTY_PLAN;
  const moved = new Set(orderedIds);
  return { order: [...orderedIds, ...old.order.filter((id) => !moved.has(id))], unnumbered: [...(unnumbered ?? old.unnumbered)] };
}

/** The plan with the current order and a document added to or removed from `unnumbered`. */
export function toggledNumberingPlan(plan: ChapterPlan | undefined, orderedIds: readonly string[], documentId: string): ChapterPlan {
  const unnumbered = (plan ?? EMPTY_PLAN).unnumbered;
  const next = unnumbered.includes(documentId) ? unnumbered.filter((id) => id !== documentId) : [...unnumbered, documentId];
  return reorderedPlan(plan, orderedIds, next);
}

/** The ids after moving the item at `from` to `to`. */
export function movedIds(ids: readonly string[], from: number, to: number): string[] {
  const next = [...ids];
  const [item] = next.splice(from, 1);
  next.splice(Math.max(0, Math.min(next.length, to)), 0, item);
  return next;
}
