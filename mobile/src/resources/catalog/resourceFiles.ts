// Picking, reading, previewing and uploading the catalogue's files, and saving the catalogue as a file.
import { base64ToBytes, readShellFile, showOpenDialog, showSaveDialog, writeShellFile, pathFileName } from '@/files';
import { readReferenceFile, referenceFileBookmark } from '@/files/referenceFiles';
import { i18n } from '@/i18n';
import { invoke, isInsideShell } from '@/shell';
import { createUuid } from '@/storage';
import { browserFile, keepBrowserFile } from './browserFiles';
import { resourceMimeType } from './mimeType';
import { pageResourceDrive } from './pageDrive';
import { LOCATION_PREFIX, MAX_RESOURCE_FILE_BYTES, type ResourceFile } from './resource';
import { resourceUrl } from './resourceCatalog';
import { CATALOG_BACKUP_PREFIX, type ResourceDrive } from './resourceDrive';

/** The name a saved catalogue is offered under. */
export const CATALOG_FILE_NAME = 'tavrin-resources.json';

// A file input's choice; nothing when the writer cancels.
function chooseBrowserFile(): Promise<File | undefined> {
  return new Promise((resolve) => {
    const input = document.createElement('input');
    input.type = 'file';
    input.style.display = 'none';
    const finish = (file: File | undefined) => {
      input.remove();
      resolve(file);
    };
    input.addEventListener('change', () => finish(input.files?.[0]), { once: true });
    input.addEventListener('cancel', () => finish(undefined), { once: true });
    document.body.appendChild(input);
    input.click();
  });
}

/** Keeps a browser file under a new "browser:" location. */
export async function keepNewBrowserFile(file: Blob): Promise<string> {
  const location = LOCATION_PREFIX.browser + createUuid();
  await keepBrowserFile(location, file);
  return location;
}

/**
 * A file the writer picks: inside the shell through the open dialog and a bookmark the shell makes,
 * outside it through a file input into the page's database. Nothing when cancelled.
 */
export async function pickResourceFile(): Promise<ResourceFile | undefined> {
  if (isInsideShell()) {
    const [path] = await showOpenDialog({ title: i18n.t('common.fileDialog.chooseFile'), multiple: false, directory: false });
    if (typeof path !== 'string') return undefined;
    const name = pathFileName(path);
    return { location: await referenceFileBookmark(path), name, mimeType: resourceMimeType(name) };
  }
  const file = await chooseBrowserFile();
  if (file === undefined) return undefined;
  if (file.size > MAX_RESOURCE_FILE_BYTES) throw new Error('File too large');
  return { location: await keepNewBrowserFile(file), name: file.name, mimeType: file.type || resourceMimeType(file.name) };
}

/** The bytes of a catalogue file the writer picks; nothing when cancelled. */
export async function pickCatalogFile(): Promise<Uint8Array | undefined> {
  if (isInsideShell()) {
    const [path] = await showOpenDialog({ title: i18n.t('resources.importCatalog'), multiple: false, directory: false });
    return typeof path === 'string' ? readShellFile(path) : undefined;
  }
  const file = await chooseBrowserFile();
  return file === undefined ? undefined : new Uint8Array(await file.arrayBuffer());
}

/** The bytes at a location. */
export async function readResourceFile(location: string, drive?: ResourceDrive): Promise<Uint8Array> {
  if (location.startsWith(LOCATION_PREFIX.drive)) return (drive ?? (await pageResourceDrive())).download(location);
  if (location.startsWith(LOCATION_PREFIX.browser)) return new Uint8Array(await (await browserFile(location)).arrayBuffer());
  // An entry made on another device has no location here until it is relinked.
  if (location === '') throw new Error('File missing');
  if (isInsideShell()) return base64ToBytes(await readReferenceFile(location));
  // A page outside the shell has no access to paths of the file system.
  throw new Error('File missing');
}

/** An object address of the location's bytes with the type; the caller releases it. */
export async function resourcePreview(location: string, mimeType: string, drive?: ResourceDrive): Promise<string> {
  const bytes = await readResourceFile(location, drive);
  return URL.createObjectURL(new Blob([bytes as BlobPart], { type: mimeType }));
}

/**
 * Opens a link resource in the default browser: the shell's link opener inside the shell, a new browsing
 * context without an opener elsewhere. Rejects when the address or the opener refuses.
 */
export async function openResourceUrl(url: string): Promise<void> {
  const address = resourceUrl(url);
  if (isInsideShell()) await invoke('open_external_link', { url: address });
  else window.open(address, '_blank', 'noopener,noreferrer');
}

/** Uploads the file to Drive; the same file with its "drive:" location. */
export async function uploadResourceToDrive(file: ResourceFile, drive?: ResourceDrive): Promise<ResourceFile> {
  const target = drive ?? (await pageResourceDrive());
  const bytes = await readResourceFile(file.location, target);
  const id = await target.upload(new Blob([bytes as BlobPart], { type: file.mimeType }), file.name, file.mimeType);
  return { ...file, location: LOCATION_PREFIX.drive + id };
}

/** Backs the catalogue text up to Drive as a new dated file. */
export async function saveDriveResourceCatalog(text: string, drive?: ResourceDrive, now: Date = new Date()): Promise<void> {
  const location = await keepNewBrowserFile(new Blob([text], { type: 'application/json' }));
  await uploadResourceToDrive({ location, name: `${CATALOG_BACKUP_PREFIX}${now.toISOString()}.json`, mimeType: 'application/json' }, drive);
}

/** The newest catalogue backup's text; "No catalog backup" when there is none. */
export async function readDriveResourceCatalog(drive?: ResourceDrive): Promise<string> {
  return (drive ?? (await pageResourceDrive())).readCatalogBackup();
}

/** Saves the catalogue text as a file: the save dialog inside the shell, a download outside it. */
export async function exportResourceCatalog(text: string): Promise<void> {
  if (isInsideShell()) {
    const path = await showSaveDialog({ title: i18n.t('resources.exportCatalog'), defaultPath: CATALOG_FILE_NAME });
    if (path !== undefined) await writeShellFile(path, new TextEncoder().encode(text));
    return;
  }
  const address = URL.createObjectURL(new Blob([text], { type: 'application/json' }));
  const link = document.createElement('a');
  link.href = address;
  link.download = CATALOG_FILE_NAME;
  link.rel = 'noopener';
  link.click();
  // The browser has taken hold of the download by then.
  setTimeout(() => URL.revokeObjectURL(address), 1_000);
}
