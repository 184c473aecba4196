import { type DraftProseSnapshot, proseSnapshotReferences } from '@/editor/drafts';
import { exportManuscriptProjection, referencedMarkdownImageIds } from '@/editor/markdown';
import { type DocumentRecord, nextDocumentTimestamp } from '@/records';

/** Distinct items of the lists in order of first appearance. */
export function distinctIds(...lists: readonly (readonly string[])[]): string[] {
  return [...new Set(lists.flat())];
}

/**
 * The document that the library and sync see for a snapshot: `fields` with the snapshot's Markdown body and
 * block lengths (none for diary and scheduler bodies), the given pictures and a time after `after`.
 */
export function projectDocument(
  fields: DocumentRecord,
  snapshot: DraftProseSnapshot,
  imageAttachmentIds: (body: string) => readonly string[],
  after: string,
): DocumentRecord {
  return projectedDocument(fields, exportManuscriptProjection(snapshot), imageAttachmentIds, after);
}

/** `projectDocument` for a body already written from the snapshot. */
export function projectedDocument(
  fields: DocumentRecord,
  { body, blockLengths }: { readonly body: string; readonly blockLengths?: number[] },
  imageAttachmentIds: (body: string) => readonly string[],
  after: string,
): DocumentRecord {
  const { blockLengths: _previous, ...kept } = fields;
  return {
    ...kept,
    body,
    ...(blockLengths !== undefined ? { blockLengths } : {}),
    imageAttachmentIds: [...imageAttachmentIds(body)],
    updatedAt: nextDocumentTimestamp(after),
  };
}

/** The pictures of an edited snapshot's projection: those its Markdown body shows, then those its snapshot names. */
export function editedImageIds(snapshot: DraftProseSnapshot): (body: string) => string[] {
  return (body) => distinctIds(referencedMarkdownImageIds(body), proseSnapshotReferences(snapshot));
}
