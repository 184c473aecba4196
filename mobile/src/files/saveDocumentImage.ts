import { isInsideShell } from '@/shell';
import { base64ToBytes } from './base64ToBytes';
import { saveDesktopFile } from './saveDesktopFile';

const PNG_PREFIX = 'data:image/png;base64,';

/** What became of a saved document image. */
export type DocumentImageSaveResult = 'saved' | 'cancelled' | 'download-requested';

/**
 * Saves a PNG (its bytes or a PNG data URL) as a file: through the shell's save dialog ("saved" or
 * "cancelled"), or outside the shell as a browser download whose object URL is released a second later
 * ("download-requested": whether the file is kept is the browser's business). The one save of the
 * pictures a document view makes: timeline posters and the cast poster.
 */
export async function saveDocumentImage(image: string | Uint8Array, fileName: string): Promise<DocumentImageSaveResult> {
  const bytes = typeof image === 'string' ? base64ToBytes(image.startsWith(PNG_PREFIX) ? image.slice(PNG_PREFIX.length) : image) : image;
  if (isInsideShell()) return (await saveDesktopFile(fileName, 'png', bytes)) ?? 'cancelled';
  const address = URL.createObjectURL(new Blob([bytes as BlobPart], { type: 'image/png' }));
  const link = document.createElement('a');
  link.href = address;
  link.download = fileName;
  link.click();
  setTimeout(() => URL.revokeObjectURL(address), 1000);
  return 'download-requested';
}
