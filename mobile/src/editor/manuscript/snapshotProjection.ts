import { exportManuscriptProjection, referencedMarkdownImageIds } from '@/editor/markdown';
import { readProseSnapshot } from '@/editor/prose/snapshot';
import { type ManuscriptStats, countManuscript } from './manuscriptStats';

/** What a save derives from a checkpoint's snapshot: its body, block lengths, pictures and counts. */
export interface SnapshotProjection {
  readonly body: string;
  readonly blockLengths?: number[];
  /** The attachment pictures the body shows. */
  readonly markdownImageIds: string[];
  readonly stats: ManuscriptStats;
}

/** Reads and checks the snapshot (its reading errors otherwise), then writes its body and counts it. */
export function projectSnapshot(snapshot: unknown): SnapshotProjection {
  const { body, blockLengths } = exportManuscriptProjection(readProseSnapshot(snapshot));
  return {
    body,
    ...(blockLengths !== undefined ? { blockLengths } : {}),
    markdownImageIds: referencedMarkdownImageIds(body),
    stats: countManuscript(body),
  };
}
