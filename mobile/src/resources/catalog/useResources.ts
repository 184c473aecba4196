// The catalogue model of a view: the combined list, loaded per provider and remote revision, and the
// operations on it, each through the page's one write chain.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useLocalContent } from '@/content';
import { restoreCompletedMobileIdentity } from '@/identity';
import { preferencesStorage, createUuid } from '@/storage';
import { useSync } from '@/sync';
import type { BookAccess } from './bookAccess';
import { type ResourceStorage, emptyDeviceLocations, loadResources, resourceStorageKey, writeResources } from './catalogStore';
import { MAX_CATALOG_FILE_BYTES, type Resource, type ResourceKind } from './resource';
import { addDocumentReference, linkResource, parseResourceCatalog, resourceCatalogText, resourceUrl } from './resourceCatalog';
import {
  exportResourceCatalog, pickCatalogFile, pickResourceFile, readDriveResourceCatalog, saveDriveResourceCatalog, uploadResourceToDrive,
} from './resourceFiles';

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

/** What `useResources` answers. */
export interface ResourcesModel {
  readonly driveAvailable: boolean;
  readonly items: readonly Resource[];
  readonly loading: boolean;
  /** True while an operation of this view runs. */
  readonly busy: boolean;
  /** The message of the last failure, until the next success. */
  readonly error: string | null;
  retry(): void;
  /** "added", "existing" when the document was referenced already, or false. */
  addDocument(documentId: string): Promise<'added' | 'existing' | false>;
  add(resource: NewResource): Promise<boolean>;
  update(resource: Resource): Promise<boolean>;
  updateMetadata(id: string, fields: ResourceMetadata): Promise<boolean>;
  synchronize(): Promise<boolean>;
  link(resource: Resource, bookId: string, linked: boolean): Promise<boolean>;
  remove(id: string): Promise<boolean>;
  relink(id: string): Promise<boolean>;
  backupDrive(): Promise<boolean>;
  restoreDrive(): Promise<boolean>;
  exportCatalog(): Promise<boolean>;
  importCatalog(): Promise<boolean>;
}

const RESOURCES_QUERY = 'resources';
const CANCELLED = Symbol('cancelled');
const now = () => new Date().toISOString();
const message = (failure: unknown) => (failure instanceof Error ? failure.message : String(failure));

/** Appends the entries whose ids the list does not hold yet. */
export function appendNewResources(current: readonly Resource[], incoming: readonly Resource[]): Resource[] {
  const ids = new Set(current.map((entry) => entry.id));
  return [...current, ...incoming.filter((entry) => !ids.has(entry.id))];
}

/** The catalogue model of a view; `bookAccess` says which books are protected and open. */
export function useResources(bookAccess: BookAccess): ResourcesModel {
  const sync = useSync();
  const { getRepository, subscribe } = useLocalContent();
  const client = useQueryClient();
  const providerKind = sync.providerKind ?? null;
  const query = useQuery({
    queryKey: [RESOURCES_QUERY, providerKind, sync.remoteContentRevision],
    enabled: sync.ready,
    gcTime: 120_000,
    staleTime: 30_000,
    meta: { persist: false },
    placeholderData: (previous, previousQuery) => (previousQuery?.queryKey[1] === providerKind ? previous : undefined),
    queryFn: async () => {
      const key = resourceStorageKey((await restoreCompletedMobileIdentity()).id);
      return { key, items: await loadResources(await storageOf(getRepository), key) };
    },
  });

  // Every save of the preferences, by this view or another, reloads; requests of one turn make one reload.
  useEffect(() => {
    let pending: ReturnType<typeof setTimeout> | undefined;
    const unsubscribe = subscribe((change) => {
      if (change.method !== 'saveUserPreferences' || pending !== undefined) return;
      pending = setTimeout(() => {
        pending = undefined;
        void client.invalidateQueries({ queryKey: [RESOURCES_QUERY] });
      }, 0);
    });
    return () => {
      unsubscribe();
      if (pending !== undefined) clearTimeout(pending);
    };
  }, [client, subscribe]);

  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const running = useRef(false);
  const key = query.data?.key;
  const items = useMemo(() => query.data?.items ?? [], [query.data]);

  const write = useCallback(async (transform: (current: Resource[]) => Resource[] | Promise<Resource[]>) => {
    await writeResources(await storageOf(getRepository), key, transform);
  }, [getRepository, key]);

  // One operation at a time per view: a call while one runs answers false.
  const operate = useCallback(async <T,>(operation: () => Promise<T>): Promise<T | false> => {
    if (running.current) return false;
    running.current = true;
    setBusy(true);
    try {
      const result = await operation();
      setError(null);
      return result;
    } catch (failure) {
      setError(message(failure));
      return false;
    } finally {
      running.current = false;
      setBusy(false);
    }
  }, []);

  // A cancelled pick answers false without an error: nothing happened.
  const ok = (operation: () => Promise<unknown>) => operate(async () => (await operation()) !== CANCELLED);

  return {
    driveAvailable: sync.providerKind === 'google-drive',
    items,
    loading: query.isPending && sync.ready,
    busy,
    error: error ?? (query.error === null ? null : message(query.error)),
    retry: () => {
      setError(null);
      void query.refetch();
    },
    addDocument: (documentId) => operate(async () => {
      const repository = await getRepository();
      const document = await repository.getDocument(documentId);
      const book = document === undefined ? undefined : await repository.getBook(document.bookId);
      if (document === undefined || book === undefined) throw new Error('DOCUMENT_UNAVAILABLE');
      if ((await bookAccess.exists(book.id)) && !bookAccess.isUnlocked(book.id)) throw new Error('BOOK_LOCKED');
      let existed = false;
      await write((current) => {
        existed = current.some((entry) => entry.kind === 'document' && entry.location === document.id);
        return addDocumentReference(current, { id: document.id, bookId: book.id, title: document.title }, now());
      });
      return existed ? 'existing' as const : 'added' as const;
    }),
    add: (resource) => ok(async () => {
      if (resource.kind === 'document') throw new Error('Use document reference registration');
      let file = resource.kind === 'file' ? await pickResourceFile() : undefined;
      if (resource.kind === 'file' && file === undefined) return CANCELLED;
      const title = resource.title.trim() || file?.name.trim() || '';
      if (title === '') throw new Error('Title required');
      if (file !== undefined && resource.drive === true) file = await uploadResourceToDrive(file);
      const time = now();
      const entry: Resource = {
        id: createUuid(), kind: resource.kind, title,
        location: file?.location ?? (resource.kind === 'link' ? resourceUrl(resource.address ?? '') : ''),
        mimeType: file?.mimeType ?? 'text/plain', notes: resource.notes ?? '',
        updatedAt: time, createdAt: time, bookIds: resource.bookId === undefined ? [] : [resource.bookId], favorite: false,
      };
      await write((current) => [entry, ...current]);
    }),
    update: (resource) => ok(async () => {
      const title = resource.title.trim();
      if (title === '') throw new Error('Title required');
      const location = resource.kind === 'link' ? resourceUrl(resource.location) : resource.location;
      await write((current) => current.map((entry) => (entry.id === resource.id ? { ...resource, title, location, updatedAt: now() } : entry)));
    }),
    // Memo autosave runs beside other operations; it still goes through the page's write chain.
    updateMetadata: async (id, fields) => {
      try {
        await write((current) => current.map((entry) => (entry.id === id ? { ...entry, ...fields, updatedAt: now() } : entry)));
        setError(null);
        return true;
      } catch (failure) {
        setError(message(failure));
        return false;
      }
    },
    synchronize: () => ok(async () => {
      if (sync.connection.kind !== 'connected' && !(await sync.connect().catch(() => false))) {
        throw new Error('Resource synchronization failed');
      }
      await sync.syncNow();
    }),
    link: (resource, bookId, linked) => ok(() => write((current) => current.map((entry) => (
      entry.id === resource.id ? { ...linkResource(entry, bookId, linked), updatedAt: now() } : entry)))),
    remove: (id) => ok(() => write((current) => current.filter((entry) => entry.id !== id))),
    relink: (id) => ok(async () => {
      const file = await pickResourceFile();
      if (file === undefined) return CANCELLED;
      await write((current) => current.map((entry) => (
        entry.id === id ? { ...entry, location: file.location, mimeType: file.mimeType, updatedAt: now() } : entry)));
    }),
    backupDrive: () => ok(() => saveDriveResourceCatalog(resourceCatalogText(items))),
    restoreDrive: () => ok(async () => {
      const restored = emptyDeviceLocations(parseResourceCatalog(await readDriveResourceCatalog()));
      await write((current) => appendNewResources(current, restored));
    }),
    exportCatalog: () => ok(() => exportResourceCatalog(resourceCatalogText(items, 2))),
    importCatalog: () => ok(async () => {
      const bytes = await pickCatalogFile();
      if (bytes === undefined) return CANCELLED;
      if (bytes.length > MAX_CATALOG_FILE_BYTES) throw new Error('Catalog too large');
      const imported = emptyDeviceLocations(parseResourceCatalog(new TextDecoder().decode(bytes)));
      await write((current) => appendNewResources(current, imported));
    }),
  };
}

async function storageOf(getRepository: () => Promise<ResourceStorage['repository']>): Promise<ResourceStorage> {
  return { repository: await getRepository(), device: preferencesStorage };
}
