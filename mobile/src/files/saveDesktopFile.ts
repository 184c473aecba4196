// The desktop save of a file: the shell's native save dialog, then its file-system extension writes
// the bytes. Built first for the library code files; the export of books and documents saves through
// this same function (extend it here rather than writing another).
import { i18n } from '@/i18n';
import { isInsideShell } from '@/shell';
import { showSaveDialog, writeShellFile } from './shellFiles';

/** What a desktop save came to. */
export type DesktopSaveResult = 'saved' | 'cancelled';

/**
 * Saves `bytes` under a path the writer picks in the shell's save dialog, proposing `fileName` and
 * filtering to the one `extension`, under a title that names the file. Answers "cancelled" when the dialog is closed without a path,
 * "saved" once the file is written, and nothing outside the shell. A failure of the dialog or of the
 * write is raised to the caller with the shell's error text.
 */
export async function saveDesktopFile(fileName: string, extension: string, bytes: Uint8Array): Promise<DesktopSaveResult | undefined> {
  if (!isInsideShell()) return undefined;
  const path = await showSaveDialog({ title: i18n.t('common.fileDialog.save', { name: fileName }), defaultPath: fileName, filters: [{ name: fileName, extensions: [extension] }] });
  if (path === undefined) return 'cancelled';
  await writeShellFile(path, bytes);
  return 'saved';
}
