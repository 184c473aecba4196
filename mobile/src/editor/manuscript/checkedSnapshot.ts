import type { DraftProseSnapshot } from '@/editor/drafts';
import { importManuscript } from '@/editor/markdown';
import { type ProseSnapshot, readProseSnapshot, type StoredProseNode } from '@/editor/prose/snapshot';

/** A snapshot as the editor hands it over (the engine's) or as drafts hold it. */
export type EditorSnapshot = DraftProseSnapshot | ProseSnapshot;

/** The snapshot, once the prose reader accepted it ("UNSUPPORTED_PROSE_SCHEMA" and the other snapshot errors otherwise). */
export function checkedSnapshot(snapshot: unknown): DraftProseSnapshot {
  readProseSnapshot(snapshot);
  return snapshot as DraftProseSnapshot;
}

/** A snapshot's document tree in its stored node form. */
export function storedTree(snapshot: DraftProseSnapshot): StoredProseNode {
  return snapshot.doc as unknown as StoredProseNode;
}

/** A body read into a snapshot by the Markdown reader, whose root always holds content. */
export function snapshotOfBody(body: string): DraftProseSnapshot {
  return importManuscript(body) as unknown as DraftProseSnapshot;
}
