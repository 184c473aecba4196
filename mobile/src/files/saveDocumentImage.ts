import { isInsideShell } from '@/shell';
import { base64ToBytes } from './base64ToBytes';
import { saveDesktopFile } from './saveDesktopFile';

const PNG_PREFIX = 'data:image/png;base64,';

/**
 * Saves a PNG data URL as a file: through the shell's save dialog ("saved" or "cancelled"), or outside the
 * shell as a browser download whose object URL is released a second later ("download-requested": whether
 * the file is kept is the browser's business).
 */
export async function saveDocumentImage(dataUrl: string, fileName: string): Promise<'saved' | 'cancelled' | 'download-requested'> {
  const bytes = base64ToBytes(dataUrl.startsWith(PNG_PREFIX) ? dataUrl.slice(PNG_PREFIX.length) : dataUrl);
  if (isInsideShell()) return (await saveDesktopFile(fileName, 'png', bytes)) ?? 'cancelled';
  const address = URL.createObjectURL(new Blob([bytes as BlobPart], { type: 'image/png' }));
  const link = document.createElement('a');
  link.href = address;
  link.download = fileName;
  link.click();
  setTimeout(() => URL.revokeObjectURL(address), 1000);
  return 'download-requested';
}
