import { downloadFile, saveDesktopFile } from '@/files';

/**
 * Saves PNG bytes as "<name>.png": the shell's save dialog inside the shell, a browser download outside.
 * seam: the export work's document-image save takes this place once it lands; it goes the same way.
 */
export async function saveCastImage(fileName: string, bytes: Uint8Array): Promise<'saved' | 'cancelled'> {
  const result = await saveDesktopFile(fileName, 'png', bytes);
  if (result !== undefined) return result;
  downloadFile(fileName, bytes as BlobPart, 'image/png');
  return 'saved';
}
