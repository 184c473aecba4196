import type { DocumentRecord, ManuscriptSnapshot } from '@/records';
import { type AlignedRow, alignManuscriptChanges, compareManuscripts, comparisonItems, manuscriptComparisonText } from './comparison';

/** One side of a comparison: a version, or the current text (no `snapshot`). */
export interface ComparisonSide {
  readonly snapshot?: ManuscriptSnapshot;
  readonly title: string;
  readonly body: string;
  /** When the text was made: a version's `createdAt`, the current text's `updatedAt`. */
  readonly time: string;
  readonly stage: number;
}

/** The current text as a comparison side. */
export function currentSide(document: DocumentRecord): ComparisonSide {
  return { title: document.title, body: document.body, time: document.updatedAt, stage: document.manuscript?.stage ?? 0 };
}

/** A version as a comparison side. */
export function versionSide(snapshot: ManuscriptSnapshot): ComparisonSide {
  return { snapshot, title: snapshot.title, body: snapshot.body, time: snapshot.createdAt, stage: snapshot.stage };
}

/**
 * The older side first: the selected version is "after" when it was made later than the target, or at the
 * same time with a higher stage; otherwise the target is.
 */
export function orderSides(selected: ComparisonSide, target: ComparisonSide): { before: ComparisonSide; after: ComparisonSide } {
  const a = Date.parse(selected.time);
  const b = Date.parse(target.time);
  const selectedNewer = a > b || (a === b && selected.stage > target.stage);
  return selectedNewer ? { before: target, after: selected } : { before: selected, after: target };
}

/** The rows comparing two sides paragraph by paragraph. */
export function comparisonRows(before: ComparisonSide, after: ComparisonSide): AlignedRow[] {
  const changes = compareManuscripts(manuscriptComparisonText(before.title, before.body), manuscriptComparisonText(after.title, after.body));
  return alignManuscriptChanges(comparisonItems(changes));
}
