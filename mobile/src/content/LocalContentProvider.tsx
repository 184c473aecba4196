import { createContext, useContext, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { diagnosticSubscription, resourceDiagnostics } from '@/monitoring';
import type { ResourceDiagnostics } from '@/monitoring/resourceDiagnostics';
import { type LocalContentChange, observeLocalContentRepository } from './observeLocalContentRepository';
import type { SqliteContentStore } from './SqliteContentStore';

/** Hears every successful write through the repository of a `LocalContentProvider`. */
export type LocalContentListener = (change: LocalContentChange) => void;

/** What `useLocalContent` answers: the current repository, and the feed of its successful writes. */
export interface LocalContent {
  /** The current content store, wrapped so that its writes reach the subscribers. */
  getRepository(): Promise<SqliteContentStore>;
  /** Registers a listener until the returned function is called. */
  subscribe(listener: LocalContentListener): () => void;
}

/**
 * The local content of one provider: each distinct repository that `resolve` answers is wrapped once,
 * and each subscription holds a "local-content" resource while registered.
 */
export function createLocalContent(
  resolve: () => Promise<SqliteContentStore>,
  diagnostics: ResourceDiagnostics = resourceDiagnostics,
): LocalContent {
  // One entry per subscription, so the same function subscribed twice is told twice and removed once per call.
  const entries = new Set<{ listener: LocalContentListener }>();
  const wrappers = new WeakMap<SqliteContentStore, SqliteContentStore>();

  const notify = (change: LocalContentChange) => {
    for (const { listener } of [...entries]) {
      try {
        listener(change);
      } catch (failure) {
        // The write has succeeded and every listener must still hear of it; the fault surfaces on its own.
        setTimeout(() => {
          throw failure;
        });
      }
    }
  };

  return {
    async getRepository() {
      const repository = await resolve();
      let wrapper = wrappers.get(repository);
      if (wrapper === undefined) {
        wrapper = observeLocalContentRepository(repository, notify);
        wrappers.set(repository, wrapper);
      }
      return wrapper;
    },
    subscribe(listener) {
      return diagnosticSubscription('local-content', () => {
        const entry = { listener };
        entries.add(entry);
        return () => entries.delete(entry);
      }, diagnostics);
    },
  };
}

const LocalContentContext = createContext<LocalContent | null>(null);

/**
 * Hands the screens the content store that `getContentStore` resolves (the active sync backend's) and
 * tells subscribers after each successful write through it.
 */
export function LocalContentProvider({ getContentStore, children }: {
  getContentStore: () => Promise<SqliteContentStore>;
  children: ReactNode;
}) {
  // The subscribers outlive a new resolver: the latest one is read at each call.
  const latest = useRef(getContentStore);
  useLayoutEffect(() => {
    latest.current = getContentStore;
  }, [getContentStore]);
  const [content] = useState(() => createLocalContent(() => latest.current()));
  return <LocalContentContext.Provider value={content}>{children}</LocalContentContext.Provider>;
}

/** The repository and write feed of the surrounding `LocalContentProvider`. */
export function useLocalContent(): LocalContent {
  const content = useContext(LocalContentContext);
  if (content === null) throw new Error('useLocalContent must be used inside LocalContentProvider');
  return content;
}

/** The surrounding `LocalContentProvider`'s repository and write feed, or null outside one. */
export function useOptionalLocalContent(): LocalContent | null {
  return useContext(LocalContentContext);
}
