import { prepareWebCover } from './coverCache';

/**
 * A portrait scaled for inline display (at most 512 px; the unscaled image when scaling fails); a GIF
 * gives nothing.
 */
export async function prepareInlinePortrait(bytes: Uint8Array, mimeType: string): Promise<Blob | undefined> {
  if (mimeType === 'image/gif') return undefined;
  const blob = new Blob([bytes as BlobPart], { type: mimeType });
  return (await prepareWebCover(blob, 512).catch(() => ({ blob }))).blob;
}

/** An object URL of an attachment for inline display; portraits are prepared first. The caller releases it. */
export async function createInlineAttachmentUri(bytes: Uint8Array, mimeType: string, kind: string): Promise<string> {
  const prepared = kind === 'portrait' ? await prepareInlinePortrait(bytes, mimeType) : undefined;
  return URL.createObjectURL(prepared ?? new Blob([bytes as BlobPart], { type: mimeType }));
}
