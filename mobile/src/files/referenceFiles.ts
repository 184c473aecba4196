// The web client of the shell's reference-file commands. A resource keeps the "bookmark:" location the
// shell made for a file the writer chose in the open dialog, and reads the file back through it.
import { SHELL_UNAVAILABLE, invoke, isInsideShell } from '@/shell';

async function referenceCommand(name: string, path: string): Promise<string> {
  if (!isInsideShell()) throw new Error(SHELL_UNAVAILABLE);
  try {
    return await invoke<string>(name, { path });
  } catch (failure) {
    throw failure instanceof Error ? failure : new Error(String(failure));
  }
}

/** The "bookmark:" location of a file the writer picked through the shell's open dialog. */
export async function referenceFileBookmark(path: string): Promise<string> {
  return referenceCommand('reference_file_bookmark', path);
}

/** The Base64 content of a location: a "bookmark:" location, or a path the writer picked. */
export async function readReferenceFile(location: string): Promise<string> {
  return referenceCommand('read_reference_file', location);
}
