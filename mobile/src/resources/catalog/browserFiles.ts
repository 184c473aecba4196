// Files picked outside the shell, kept in the page's own database under their "browser:" location.
import { fileStoreDatabase } from '@/storage/browserDatabase';

const withStore = fileStoreDatabase('tavrin-resource-files', 'File storage unavailable');

/** Keeps the file under its location. */
export async function keepBrowserFile(location: string, file: Blob): Promise<void> {
  await withStore('readwrite', (store) => store.put(file, location));
}

/** The file kept under the location; "File missing" when there is none. */
export async function browserFile(location: string): Promise<Blob> {
  const found: unknown = await withStore('readonly', (store) => store.get(location));
  if (!(found instanceof Blob)) throw new Error('File missing');
  return found;
}
