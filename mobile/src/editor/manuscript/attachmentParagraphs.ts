import { type DraftProseSnapshot, proseSnapshotReferences } from '@/editor/drafts';
import { proseSchema } from '@/editor/prose/schema';

/**
 * The snapshot with one paragraph at the end per listed picture it does not show, holding that picture
 * ("attachment:<id>", empty alternative text); the paragraph's id is `idPrefix` and the picture's index in the list.
 */
export function withListedPictures(snapshot: DraftProseSnapshot, listed: readonly string[], idPrefix: string): DraftProseSnapshot {
  const shown = new Set(proseSnapshotReferences(snapshot));
  const added = listed.flatMap((id, index) => {
    if (shown.has(id)) return [];
    const image = proseSchema.nodes.image.create({ src: `attachment:${id}`, alt: '' });
    return [proseSchema.nodes.paragraph.create({ id: `${idPrefix}${index}` }, image).toJSON() as unknown];
  });
  if (added.length === 0) return snapshot;
  return { ...snapshot, doc: { ...snapshot.doc, content: [...snapshot.doc.content, ...added] } };
}
