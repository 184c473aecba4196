// Keeps published shares in step with the library in the background: edited documents are published
// again, trashed ones revoked.
import { useEffect } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import type { TrashItem } from '@/content';
import { useLocalContent } from '@/content/LocalContentProvider';
import { useOptionalLifecycle } from '@/lifecycle/Lifecycle';
import { useNetwork } from '@/storage';
import { useSync } from '@/sync/context/SyncProvider';
import { KeyedTaskScheduler } from './KeyedTaskScheduler';
import type { ListedShare } from './PublicationController';
import { PUBLICATIONS_QUERY, PUBLICATION_SYNC_STATUS_QUERY, usePublicationController } from './usePublications';

const RECONCILE_EVERY_MS = 60_000;

/** True when the share's document, or its book, lies in the trash. */
export function shareInTrash(trash: readonly TrashItem[], share: ListedShare): boolean {
  const documentId = share.descriptor?.documentId ?? share.sourceDocumentId;
  if (!documentId) return false;
  // A trashed book carries its documents as children.
  return trash.some((item) => item.id === documentId || item.children?.some((child) => child.id === documentId) === true);
}

export function PublicationCoordinator() {
  const sync = useSync();
  const network = useNetwork();
  const lifecycle = useOptionalLifecycle();
  const content = useLocalContent();
  const queryClient = useQueryClient();
  const controller = usePublicationController();
  const active = sync.ready && network.isOnline && lifecycle.isForeground;

  useEffect(() => {
    if (!active) return undefined;
    const scheduler = new KeyedTaskScheduler<null>(async () => {
      // The trash is read once a pass, and only when there are shares to hold against it.
      let trash: Promise<TrashItem[]> | undefined;
      await controller.reconcile(true, async (share) => {
        trash ??= content.getRepository().then((repository) => repository.listTrash());
        return shareInTrash(await trash, share);
      });
      queryClient.setQueryData([PUBLICATION_SYNC_STATUS_QUERY], '');
      await queryClient.invalidateQueries({ queryKey: [PUBLICATIONS_QUERY] });
    }, { debounceMs: 2_000, maxWaitMs: 10_000 }, () => {
      queryClient.setQueryData([PUBLICATION_SYNC_STATUS_QUERY], 'publicPublishing.pending');
    });
    scheduler.schedule('publications', null);
    const unsubscribe = content.subscribe(() => scheduler.schedule('publications', null));
    const timer = setInterval(() => scheduler.schedule('publications', null), RECONCILE_EVERY_MS);
    return () => {
      clearInterval(timer);
      unsubscribe();
      scheduler.dispose();
    };
  }, [active, content, controller, queryClient, sync.remoteContentRevision]);

  return null;
}
