import type { DraftProseSnapshot } from '@/editor/drafts';
import { exportManuscriptProjection } from '@/editor/markdown';
import { type ManuscriptStats, countManuscript } from './manuscriptStats';
import { snapshotProjector } from './snapshotProjector';

// Counts made before an editor opened, by snapshot: snapshots are values never changed after they are made.
const counted = new WeakMap<DraftProseSnapshot, ManuscriptStats>();

/** How long an opening waits for the worker's counts; a busy or stuck worker must not keep the editor shut. */
export const OPENING_COUNT_WAIT_MS = 3_000;

/**
 * Counts a draft's snapshot before its editor opens, a long one in the projection worker: counting a long
 * manuscript on the page's thread held it for a long moment just as the writer starts typing. Gives up
 * waiting after `waitMs`; the editor then counts on opening.
 */
export async function countBeforeOpening(
  snapshot: DraftProseSnapshot,
  projector: Pick<typeof snapshotProjector, 'project'> = snapshotProjector,
  waitMs = OPENING_COUNT_WAIT_MS,
): Promise<void> {
  if (counted.has(snapshot)) return;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const late = new Promise<void>((resolve) => {
    timer = setTimeout(resolve, waitMs);
  });
  const counting = projector.project(snapshot).then(
    (projection) => {
      counted.set(snapshot, projection.stats);
    },
    // Counted when the editor opens, which then meets the snapshot's fault itself.
    () => undefined,
  );
  await Promise.race([counting, late]);
  clearTimeout(timer);
}

/** The counts of the snapshot an editor opens with: those made ahead, else counted now. */
export function openingStats(snapshot: DraftProseSnapshot): ManuscriptStats {
  return counted.get(snapshot) ?? countManuscript(exportManuscriptProjection(snapshot).body);
}
