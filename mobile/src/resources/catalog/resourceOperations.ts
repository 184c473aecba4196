// The catalogue's operations as a view runs them, each one write through the page's chain.
import { createUuid } from '@/storage';
import type { BookAccess } from './bookAccess';
import { type ResourceStorage, emptyDeviceLocations, writeResources } from './catalogStore';
import { MAX_CATALOG_FILE_BYTES, type Resource, type ResourceFile, type ResourceKind } from './resource';
import { addDocumentReference, linkResource, parseResourceCatalog, resourceCatalogText, resourceUrl } from './resourceCatalog';
import type { ResourceDrive } from './resourceDrive';
import { readDriveResourceCatalog, saveDriveResourceCatalog, uploadResourceToDrive } from './resourceFiles';

/** A new entry as the writer describes it. */
export interface NewResource {
  readonly kind: ResourceKind;
  readonly title: string;
  /** A link's address. */
  readonly address?: string;
  readonly notes?: string;
  readonly bookId?: string;
  /** Upload a picked file to Drive first. */
  readonly drive?: boolean;
}

/** The fields the metadata view edits. */
export type ResourceMetadata = Partial<Pick<Resource, 'memo' | 'tags' | 'favorite' | 'documentIds' | 'bookIds' | 'notes'>>;

/** What the operations work with: the stores, the library identity's key and the writer's choices. */
export interface ResourceEnvironment {
  readonly storage: ResourceStorage & {
    readonly repository: ResourceStorage['repository'] & {
      getDocument(id: string): Promise<{ id: string; bookId: string; title: string } | undefined>;
      getBook(id: string): Promise<{ id: string } | undefined>;
    };
  };
  readonly key: string | undefined;
  readonly bookAccess: BookAccess;
  readonly pickFile: () => Promise<ResourceFile | undefined>;
  readonly pickCatalogFile: () => Promise<Uint8Array | undefined>;
  /** The Drive for uploads and backups; the page's own when absent. */
  readonly drive?: ResourceDrive;
  readonly now?: () => string;
}

/** What an operation answers when the writer cancelled its file choice. */
export const CANCELLED = Symbol('cancelled');

const timeOf = (environment: ResourceEnvironment) => (environment.now ?? (() => new Date().toISOString()))();
const write = (environment: ResourceEnvironment, transform: (current: Resource[]) => Resource[]) =>
  writeResources(environment.storage, environment.key, transform);
const replace = (environment: ResourceEnvironment, id: string, change: (entry: Resource) => Resource) =>
  write(environment, (current) => current.map((entry) => (entry.id === id ? change(entry) : entry)));

/** The current list with the entries of a catalogue text whose ids are new, their device-local locations emptied. */
export function appendResourceCatalog(current: readonly Resource[], text: string): Resource[] {
  const ids = new Set(current.map((entry) => entry.id));
  return [...current, ...emptyDeviceLocations(parseResourceCatalog(text)).filter((entry) => !ids.has(entry.id))];
}

/** References a document of an available book; "existing" when it was referenced already. */
export async function addDocument(environment: ResourceEnvironment, documentId: string): Promise<'added' | 'existing'> {
  const { repository } = environment.storage;
  const document = await repository.getDocument(documentId);
  const book = document === undefined ? undefined : await repository.getBook(document.bookId);
  if (document === undefined || book === undefined) throw new Error('DOCUMENT_UNAVAILABLE');
  if ((await environment.bookAccess.exists(book.id)) && !environment.bookAccess.isUnlocked(book.id)) throw new Error('BOOK_LOCKED');
  let existed = false;
  await write(environment, (current) => {
    existed = current.some((entry) => entry.kind === 'document' && entry.location === document.id);
    return addDocumentReference(current, { id: document.id, bookId: book.id, title: document.title }, timeOf(environment));
  });
  return existed ? 'existing' : 'added';
}

/** Adds a file (picked, and uploaded to Drive on request), a link or a note, first in the list. */
export async function addResource(environment: ResourceEnvironment, resource: NewResource): Promise<typeof CANCELLED | undefined> {
  if (resource.kind === 'document') throw new Error('Use document reference registration');
  let file: ResourceFile | undefined;
  if (resource.kind === 'file') {
    file = await environment.pickFile();
    if (file === undefined) return CANCELLED;
  }
  const title = resource.title.trim() || file?.name.trim() || '';
  if (title === '') throw new Error('Title required');
  const location = resource.kind === 'link' ? resourceUrl(resource.address ?? '') : '';
  if (file !== undefined && resource.drive === true) file = await uploadResourceToDrive(file, environment.drive);
  const time = timeOf(environment);
  const entry: Resource = {
    id: createUuid(), kind: resource.kind, title, location: file?.location ?? location, mimeType: file?.mimeType ?? 'text/plain',
    notes: resource.notes ?? '', updatedAt: time, createdAt: time, bookIds: resource.bookId === undefined ? [] : [resource.bookId], favorite: false,
  };
  await write(environment, (current) => [entry, ...current]);
  return undefined;
}

/** Replaces the entry of the same id: title trimmed and required, a link's address normalized. */
export async function updateResource(environment: ResourceEnvironment, resource: Resource): Promise<void> {
  const title = resource.title.trim();
  if (title === '') throw new Error('Title required');
  const location = resource.kind === 'link' ? resourceUrl(resource.location) : resource.location;
  await replace(environment, resource.id, () => ({ ...resource, title, location, updatedAt: timeOf(environment) }));
}

/** Merges the metadata view's fields into the entry. */
export async function updateResourceMetadata(environment: ResourceEnvironment, id: string, fields: ResourceMetadata): Promise<void> {
  await replace(environment, id, (entry) => ({ ...entry, ...fields, updatedAt: timeOf(environment) }));
}

/** Attaches the entry to a book or detaches it. */
export async function linkResourceToBook(environment: ResourceEnvironment, resource: Resource, bookId: string, linked: boolean): Promise<void> {
  await replace(environment, resource.id, (entry) => ({ ...linkResource(entry, bookId, linked), updatedAt: timeOf(environment) }));
}

/** Removes the entry. */
export async function removeResource(environment: ResourceEnvironment, id: string): Promise<void> {
  await write(environment, (current) => current.filter((entry) => entry.id !== id));
}

/** Points a file entry at a newly picked file. */
export async function relinkResource(environment: ResourceEnvironment, id: string): Promise<typeof CANCELLED | undefined> {
  const file = await environment.pickFile();
  if (file === undefined) return CANCELLED;
  await replace(environment, id, (entry) => ({ ...entry, location: file.location, mimeType: file.mimeType, updatedAt: timeOf(environment) }));
  return undefined;
}

/** Backs the list up to Drive. */
export function backupResources(environment: ResourceEnvironment, items: readonly Resource[]): Promise<void> {
  return saveDriveResourceCatalog(resourceCatalogText(items), environment.drive);
}

/** Appends the entries of the newest Drive backup that the list does not hold yet. */
export async function restoreResources(environment: ResourceEnvironment): Promise<void> {
  const text = await readDriveResourceCatalog(environment.drive);
  await write(environment, (current) => appendResourceCatalog(current, text));
}

/** Appends the entries of a picked catalogue file that the list does not hold yet. */
export async function importResources(environment: ResourceEnvironment): Promise<typeof CANCELLED | undefined> {
  const bytes = await environment.pickCatalogFile();
  if (bytes === undefined) return CANCELLED;
  if (bytes.length > MAX_CATALOG_FILE_BYTES) throw new Error('Catalog too large');
  const text = new TextDecoder().decode(bytes);
  await write(environment, (current) => appendResourceCatalog(current, text));
  return undefined;
}
