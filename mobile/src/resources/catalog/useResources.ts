// The catalogue model of a view: the combined list, loaded per provider and remote revision, and the
// operations on it.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useLocalContent } from '@/content';
import { restoreCompletedMobileIdentity } from '@/identity';
import { preferencesStorage } from '@/storage';
import { useSync } from '@/sync';
import type { BookAccess } from './bookAccess';
import { loadResources, resourceStorageKey } from './catalogStore';
import type { Resource } from './resource';
import { resourceCatalogText } from './resourceCatalog';
import { exportResourceCatalog, pickCatalogFile, pickResourceFile } from './resourceFiles';
import {
  CANCELLED, type NewResource, type ResourceEnvironment, type ResourceMetadata, addDocument, addResource, backupResources,
  importResources, linkResourceToBook, relinkResource, removeResource, restoreResources, updateResource, updateResourceMetadata,
} from './resourceOperations';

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
const message = (failure: unknown) => (failure instanceof Error ? failure.message : String(failure));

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
    // While the provider stays the same, the previous list stays visible during a reload.
    placeholderData: (previous, previousQuery) => (previousQuery?.queryKey[1] === providerKind ? previous : undefined),
    queryFn: async () => {
      const key = resourceStorageKey((await restoreCompletedMobileIdentity()).id);
      return { key, items: await loadResources({ repository: await getRepository(), device: preferencesStorage }, key) };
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

  const environment = useCallback(async (): Promise<ResourceEnvironment> => ({
    storage: { repository: await getRepository(), device: preferencesStorage },
    key, bookAccess, pickFile: pickResourceFile, pickCatalogFile,
  }), [bookAccess, getRepository, key]);

  // One operation at a time per view: a call while one runs answers false, and so does a cancelled choice.
  const operate = useCallback(async <T,>(operation: (environment: ResourceEnvironment) => Promise<T>): Promise<Exclude<T, typeof CANCELLED | undefined> | boolean> => {
    if (running.current) return false;
    running.current = true;
    setBusy(true);
    try {
      const result = await operation(await environment());
      setError(null);
      if (result === CANCELLED) return false;
      return result === undefined ? true : (result as Exclude<T, typeof CANCELLED | undefined>);
    } catch (failure) {
      setError(message(failure));
      return false;
    } finally {
      running.current = false;
      setBusy(false);
    }
  }, [environment]);
  const done = async (result: Promise<unknown>) => (await result) !== false;

  return {
    driveAvailable: sync.providerKind === 'google-drive',
    items,
    loading: query.isPending,
    busy,
    error: error ?? (query.error === null ? null : message(query.error)),
    retry: () => {
      setError(null);
      void query.refetch();
    },
    addDocument: async (documentId) => {
      const result = await operate((env) => addDocument(env, documentId));
      return typeof result === 'string' ? result : false;
    },
    add: (resource) => done(operate((env) => addResource(env, resource))),
    update: (resource) => done(operate((env) => updateResource(env, resource))),
    // The memo's autosave runs beside the other operations; it still goes through the page's write chain.
    updateMetadata: async (id, fields) => {
      try {
        await updateResourceMetadata(await environment(), id, fields);
        setError(null);
        return true;
      } catch (failure) {
        setError(message(failure));
        return false;
      }
    },
    synchronize: () => done(operate(async () => {
      if (sync.connection.kind !== 'connected' && !(await sync.connect().catch(() => false))) {
        throw new Error('Resource synchronization failed');
      }
      await sync.syncNow();
    })),
    link: (resource, bookId, linked) => done(operate((env) => linkResourceToBook(env, resource, bookId, linked))),
    remove: (id) => done(operate((env) => removeResource(env, id))),
    relink: (id) => done(operate((env) => relinkResource(env, id))),
    backupDrive: () => done(operate((env) => backupResources(env, items))),
    restoreDrive: () => done(operate((env) => restoreResources(env))),
    exportCatalog: () => done(operate(() => exportResourceCatalog(resourceCatalogText(items, 2)))),
    importCatalog: () => done(operate((env) => importResources(env))),
  };
}
