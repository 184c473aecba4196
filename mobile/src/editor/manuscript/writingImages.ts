import { decodeValidatedImageDataUrl } from './imageDataUrl';
import type { ManuscriptStore } from './manuscriptStore';
import type { PickedImages } from './manuscriptServices';

/** A stored picture as the editor inserts it. */
export interface WritingImage {
  readonly src: string;
  readonly alt: string;
}

/** The store's attachment save, bound; "EDITOR_V2_STORAGE_UNAVAILABLE" when the store keeps no pictures. */
function attachmentSave(store: ManuscriptStore): NonNullable<ManuscriptStore['saveAttachment']> {
  const save = store.saveAttachment?.bind(store);
  if (save === undefined) throw new Error('EDITOR_V2_STORAGE_UNAVAILABLE');
  return save;
}

/**
 * Runs the image picker and stores each prepared picture as an attachment while `isCurrent` holds.
 * Answers the stored attachments and the number of pictures that could not be prepared or stored.
 */
export async function attachWritingImages(
  storeGetter: () => Promise<ManuscriptStore>,
  isCurrent: () => boolean,
  pick: () => Promise<PickedImages>,
): Promise<{ attachments: { contentHash: string }[]; failures: number }> {
  const picked = await pick();
  const attachments: { contentHash: string }[] = [];
  let failures = picked.failures;
  if (picked.images.length === 0 || !isCurrent()) return { attachments, failures };
  const save = attachmentSave(await storeGetter());
  for (const image of picked.images) {
    if (!isCurrent()) break;
    try {
      attachments.push(await save(image.bytes, image.mimeType));
    } catch {
      failures += 1;
    }
  }
  return { attachments, failures };
}

/**
 * Stores dropped or pasted pictures (data URLs already prepared) as attachments, one by one while
 * `isCurrent` holds; every URL is decoded first, so one bad URL fails the whole import.
 */
export async function importWritingImages(
  storeGetter: () => Promise<ManuscriptStore>,
  isCurrent: () => boolean,
  dataUrls: readonly string[],
): Promise<WritingImage[]> {
  const decoded = dataUrls.map(decodeValidatedImageDataUrl);
  const save = attachmentSave(await storeGetter());
  const images: WritingImage[] = [];
  for (const { bytes, mimeType } of decoded) {
    if (!isCurrent()) break;
    const stored = await save(bytes, mimeType);
    images.push({ src: `attachment:${stored.contentHash}`, alt: '' });
  }
  return images;
}
