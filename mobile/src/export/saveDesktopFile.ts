import { invoke, isInsideShell } from '@/shell';
import { bytesToBase64 } from './base64';

/** The outcome of handing a file to the writer: written, dialog dismissed, prepared, or a browser download started. */
export type FileSaveResult = 'saved' | 'cancelled' | 'prepared' | 'download-requested';

/**
 * Saves bytes through the shell's save dialog, proposing `fileName` with one filter for `extension`:
 * "cancelled" when the writer dismisses it, "saved" once written; nothing outside the shell. Dialog and
 * write failures are raised.
 */
export async function saveDesktopFile(fileName: string, extension: string, bytes: Uint8Array): Promise<'saved' | 'cancelled' | undefined> {
  if (!isInsideShell()) return undefined;
  const path = await invoke<string | null>('plugin:dialog|save', {
    options: { defaultPath: fileName, filters: [{ name: fileName, extensions: [extension] }] },
  });
  if (path === null || path === undefined) return 'cancelled';
  await invoke('plugin:fs|write_file', { path, data: bytesToBase64(bytes) });
  return 'saved';
}

/** Starts a browser download of `bytes` named `fileName`; the object URL is released after `releaseAfterMs`. */
export function downloadInBrowser(fileName: string, bytes: Uint8Array, mimeType: string, releaseAfterMs = 0): void {
  const url = URL.createObjectURL(new Blob([bytes as BlobPart], { type: mimeType }));
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  link.style.display = 'none';
  document.body.appendChild(link);
  try {
    link.click();
  } finally {
    link.remove();
    if (releaseAfterMs > 0) setTimeout(() => URL.revokeObjectURL(url), releaseAfterMs);
    else URL.revokeObjectURL(url);
  }
}

/** The translation key of the notice shown for a save result. */
export function fileSaveFeedbackKey(result: FileSaveResult): string {
  switch (result) {
    case 'saved': return 'common.fileSave.saved';
    case 'cancelled': return 'common.fileSave.cancelled';
    case 'prepared': return 'common.fileSave.prepared';
    default: return 'common.fileSave.downloadRequested';
  }
}
