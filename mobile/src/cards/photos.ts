import { useCallback, useEffect, useRef, useState } from 'react';
import { bytesToBase64 } from '@/files';
import { releasePreparedImageCache } from '@/images';
import { canvasBlob, loadImageElement } from '@/images/canvasCodec';
import { pickAndPrepareImage } from '@/images/pickImages';
import { TaskGate } from './taskGate';

const SIDES = [256, 192, 128];
const MAX_BASE64 = 60_000;

/**
 * Lets the writer pick a picture and turns it into a small square JPEG data URL: the centred square,
 * tried at 256, 192 and 128 px (quality 0.7) until its Base64 text is at most 60,000 characters. Nothing
 * for a cancelled pick; "PHOTO_TOO_LARGE" when no size fits.
 */
export async function pickPhoto(): Promise<string | undefined> {
  const picked = await pickAndPrepareImage();
  if (!picked) return undefined;
  try {
    const image = await loadImageElement(picked.previewUri);
    const side = Math.min(image.naturalWidth, image.naturalHeight);
    const left = (image.naturalWidth - side) / 2;
    const top = (image.naturalHeight - side) / 2;
    for (const size of SIDES) {
      const canvas = document.createElement('canvas');
      canvas.width = size;
      canvas.height = size;
      const context = canvas.getContext('2d');
      if (context === null) throw new Error('IMAGE_CANVAS_UNAVAILABLE');
      context.drawImage(image, left, top, side, side, 0, 0, size, size);
      const bytes = new Uint8Array(await (await canvasBlob(canvas, 'image/jpeg', 0.7)).arrayBuffer());
      const base64 = bytesToBase64(bytes);
      if (base64.length <= MAX_BASE64) return `data:image/jpeg;base64,${base64}`;
    }
    throw new Error('PHOTO_TOO_LARGE');
  } finally {
    releasePreparedImageCache(picked.previewUri);
  }
}

/** What a failed photo came to: over a limit, or any other failure. */
export type PhotoError = 'limit' | 'load';

/**
 * One photo pick at a time for the cards of a view. The picked photo is handed to `apply` only while the
 * pick is the latest for its card and the view is still open; `apply` may throw a limit error.
 */
export function usePhotoAttachment(apply: (cardId: string, dataUrl: string) => void, pick: () => Promise<string | undefined> = pickPhoto) {
  const gate = useRef(new TaskGate());
  const running = useRef(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<PhotoError>();
  const applyRef = useRef(apply);
  applyRef.current = apply;

  useEffect(() => {
    const current = gate.current;
    return () => current.close();
  }, []);

  const start = useCallback(async (cardId: string) => {
    if (running.current) return;
    running.current = true;
    const token = gate.current.begin(cardId);
    setBusy(true);
    setError(undefined);
    try {
      const dataUrl = await pick();
      if (dataUrl !== undefined && gate.current.valid(token)) applyRef.current(cardId, dataUrl);
    } catch (failure) {
      if (gate.current.valid(token)) {
        const message = failure instanceof Error ? failure.message : String(failure);
        setError(message.includes('LIMIT') || message.includes('TOO_LARGE') ? 'limit' : 'load');
      }
    } finally {
      running.current = false;
      if (gate.current.valid(token)) setBusy(false);
    }
  }, [pick]);

  return { pick: start, busy, error, clearError: () => setError(undefined) };
}
