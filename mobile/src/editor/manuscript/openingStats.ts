import type { DraftProseSnapshot } from '@/editor/drafts';
import { exportManuscriptProjection } from '@/editor/markdown';
import { type ManuscriptStats, countManuscript } from './manuscriptStats';
import { snapshotProjector } from './snapshotProjector';

// Counts made before an editor opened, by snapshot: snapshots are values never changed after they are made.
const counted = new WeakMap<DraftProseSnapshot, ManuscriptStats>();

/**
 * Counts a draft's snapshot before its editor opens, a long one in the projection worker: counting a long
 * manuscript on the page's thread held it for a long moment just as the writer starts typing.
 */
export async function countBeforeOpening(snapshot: DraftProseSnapshot): Promise<void> {
  if (counted.has(snapshot)) return;
  try {
    counted.set(snapshot, (await snapshotProjector.project(snapshot)).stats);
  } catch {
    // Counted when the editor opens, which then meets the snapshot's fault itself.
  }
}

/** The counts of the snapshot an editor opens with: those made ahead, else counted now. */
export function openingStats(snapshot: DraftProseSnapshot): ManuscriptStats {
  return counted.get(snapshot) ?? countManuscript(exportManuscriptProjection(snapshot).body);
}
