// The web client of the shell's dialog and file-system extensions. The shell hands out only paths the
// writer picked in its own dialogs and refuses any other, so paths go back exactly as received.
import { invoke } from '@/shell';
import { base64ToBytes } from './base64ToBytes';
import { bytesToBase64 } from './bytesToBase64';

/** A named group of file extensions the dialog offers (without dots). */
export interface FileFilter {
  readonly name: string;
  readonly extensions: readonly string[];
}

/** The native save dialog: the chosen path, or nothing when the writer cancels. */
export async function showSaveDialog(options: { defaultPath?: string; filters?: readonly FileFilter[]; title: string }): Promise<string | undefined> {
  const path = await invoke<string | null>('plugin:dialog|save', { options });
  return typeof path === 'string' && path !== '' ? path : undefined;
}

/** The native open dialog: the chosen paths (one at most unless `multiple`), none when the writer cancels. */
export async function showOpenDialog(options: {
  multiple?: boolean; directory?: boolean; filters?: readonly FileFilter[]; title: string;
}): Promise<string[]> {
  const picked = await invoke<string[] | string | null>('plugin:dialog|open', { options });
  if (picked === null || picked === undefined) return [];
  return (Array.isArray(picked) ? picked : [picked]).filter((path) => typeof path === 'string' && path !== '');
}

/** The bytes of a file the writer picked. */
export async function readShellFile(path: string): Promise<Uint8Array> {
  return base64ToBytes(await invoke<string>('plugin:fs|read_file', { path }));
}

/** Writes the bytes to a path the writer picked. */
export async function writeShellFile(path: string, bytes: Uint8Array): Promise<void> {
  await invoke('plugin:fs|write_file', { path, data: bytesToBase64(bytes) });
}

/** The last segment of a path, after "/" or "\". */
export const pathFileName = (path: string): string => path.split(/[/\\]/).pop() ?? '';
