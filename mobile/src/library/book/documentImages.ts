import { useQuery } from '@tanstack/react-query';
import { useLocalContent } from '@/content';
import { referencedMarkdownImageIds } from '@/editor/markdown/bodyBlocks';
import { bytesToBase64 } from '@/files';
import { createInlineAttachmentUri } from '@/images/inlineAttachments';
import { createPersistentThumbnail } from '@/images/thumbnails';
import { DOCUMENT_THUMBNAIL_KEY } from '@/queries/queryImageCleanup';
import { useSync } from '@/sync/context/SyncProvider';
import { checkQueryActivity } from '../loadHome';

/** Reads stored image bytes. */
export interface AttachmentReader {
  getAttachmentContent(contentHash: string): Promise<{ bytes: Uint8Array; mimeType: string } | undefined>;
}

/** Downloads missing images through sync. */
export type AttachmentDownload = (hashes: readonly string[]) => Promise<unknown>;

/**
 * The images of `ids` as URIs, one slot each (nothing for an image that cannot be had): each is read from
 * the store, a missing one downloaded through sync and read again; data URLs, or inline attachment URIs
 * when a kind is given. Cancellation is checked between steps.
 */
export async function loadAttachmentUris(
  getRepository: () => Promise<AttachmentReader>,
  ids: readonly string[],
  download: AttachmentDownload,
  signal: AbortSignal,
  kind?: string,
): Promise<(string | undefined)[]> {
  checkQueryActivity(signal);
  const repository = await getRepository();
  const uris: (string | undefined)[] = [];
  for (const id of ids) {
    checkQueryActivity(signal);
    let content = await repository.getAttachmentContent(id);
    if (content === undefined) {
      checkQueryActivity(signal);
      await download([id]).catch(() => undefined);
      checkQueryActivity(signal);
      content = await repository.getAttachmentContent(id);
    }
    if (content === undefined) {
      uris.push(undefined);
      continue;
    }
    uris.push(kind === undefined
      ? `data:${content.mimeType};base64,${bytesToBase64(content.bytes)}`
      : await createInlineAttachmentUri(content.bytes, content.mimeType, kind));
  }
  return uris;
}

/** A persistent thumbnail of one attachment, or nothing when it cannot be had. */
export async function loadAttachmentThumbnailUri(
  getRepository: () => Promise<AttachmentReader>,
  id: string,
  download: AttachmentDownload,
  signal: AbortSignal = new AbortController().signal,
): Promise<string | undefined> {
  const [uri] = await loadAttachmentUris(getRepository, [id], download, signal);
  return uri === undefined ? undefined : createPersistentThumbnail(uri);
}

/** What picture fields a document card reads. */
export interface PicturedDocument {
  readonly representativeAttachmentId?: string;
  readonly representativeThumbnail?: string;
  readonly body?: string;
  readonly imageAttachmentIds?: readonly string[];
}

/** The attachment that stands for a document: its list metadata's, else the first image of its body, else its first image. */
export function representativeAttachment(document: PicturedDocument): string | undefined {
  return document.representativeAttachmentId ?? referencedMarkdownImageIds(document.body ?? '')[0] ?? document.imageAttachmentIds?.[0];
}

/**
 * A document's pictures: the thumbnail of its representative attachment (cached, never stale, kept 60 s),
 * else a card photo thumbnail from its list metadata; the full image only while `wantFull`.
 */
export function useDocumentImages(document: PicturedDocument, wantFull: boolean) {
  const { getRepository } = useLocalContent();
  const { providerKind, ready, downloadAttachments } = useSync();
  const id = representativeAttachment(document);
  const thumbnail = useQuery({
    queryKey: [DOCUMENT_THUMBNAIL_KEY, providerKind ?? null, id ?? null],
    queryFn: ({ signal }) => loadAttachmentThumbnailUri(getRepository, id as string, downloadAttachments, signal).then((uri) => uri ?? null),
    enabled: ready && id !== undefined,
    staleTime: Number.POSITIVE_INFINITY,
    gcTime: 60_000,
    meta: { persist: false },
  });
  const full = useQuery({
    queryKey: ['document-image', providerKind ?? null, id ?? null],
    queryFn: async ({ signal }) => (await loadAttachmentUris(getRepository, [id as string], downloadAttachments, signal))[0] ?? null,
    enabled: ready && wantFull && id !== undefined,
    meta: { persist: false },
  });
  return {
    attachmentId: id,
    thumbnail: id === undefined ? document.representativeThumbnail : thumbnail.data ?? undefined,
    full,
  };
}
