// The publishing screens' one model: the listed shares, and single-flight actions with one message.
import { useCallback, useMemo, useRef, useState } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useTranslation } from 'react-i18next';
import { copyText } from '@/clipboard';
import { useLocalContent } from '@/content/LocalContentProvider';
import { useNetwork } from '@/storage';
import { useSync } from '@/sync/context/SyncProvider';
import { applicationPublicationController } from './applicationController';
import type { ListedShare, PublicationController } from './PublicationController';
import { sharePublicUrl } from './sharePublicUrl';

export const PUBLICATIONS_QUERY = 'publications';
export const PUBLICATION_SYNC_STATUS_QUERY = 'publication-sync-status';

const FAILURE_KEYS: Record<string, string> = {
  PUBLIC_TOO_LARGE: 'publicPublishing.tooLarge',
  PUBLIC_KEY_UNAVAILABLE: 'publicPublishing.keyUnavailable',
};

/** The shared controller of this page's providers. */
export function usePublicationController(): PublicationController {
  const { getRepository } = useLocalContent();
  const { getRecoveryStore, downloadAttachments } = useSync();
  return applicationPublicationController({ getRepository, getRecoveryStore, downloadAttachments });
}

export interface PublicationsModel {
  query: ReturnType<typeof useQuery<ListedShare[]>>;
  items: ListedShare[];
  busy: boolean;
  message: string;
  controller: PublicationController;
  offline: boolean;
  refresh(): Promise<void>;
  publish(documentId: string, previewEnabled?: boolean): Promise<boolean>;
  revoke(shareId: string): Promise<boolean>;
  share(link: string, title?: string): Promise<boolean>;
  copy(link: string): Promise<boolean>;
}

export function usePublications(enabled = true): PublicationsModel {
  const { t } = useTranslation();
  const sync = useSync();
  const network = useNetwork();
  const queryClient = useQueryClient();
  const controller = usePublicationController();
  const offline = !network.isOnline;
  const query = useQuery<ListedShare[]>({
    queryKey: [PUBLICATIONS_QUERY, sync.providerKind ?? null],
    queryFn: () => controller.list(),
    enabled: enabled && sync.ready && !offline,
    staleTime: 10_000,
    gcTime: 60_000,
    meta: { persist: false },
  });
  const status = useQuery<string>({
    queryKey: [PUBLICATION_SYNC_STATUS_QUERY],
    queryFn: () => '',
    initialData: '',
    staleTime: Infinity,
    meta: { persist: false },
  });
  const [busy, setBusy] = useState(false);
  const [actionMessage, setActionMessage] = useState('');
  const running = useRef(false);

  const refresh = useCallback(async () => {
    await queryClient.invalidateQueries({ queryKey: [PUBLICATIONS_QUERY] });
  }, [queryClient]);

  const action = useCallback(async (work: () => Promise<string | undefined>, reload: boolean): Promise<boolean> => {
    if (running.current) return false;
    running.current = true;
    setBusy(true);
    setActionMessage('');
    try {
      const done = await work();
      if (done) setActionMessage(t(done));
      if (reload) await refresh();
      return true;
    } catch (error) {
      const code = error instanceof Error ? error.message : '';
      setActionMessage(t(FAILURE_KEYS[code] ?? 'publicPublishing.failed'));
      return false;
    } finally {
      running.current = false;
      setBusy(false);
    }
  }, [refresh, t]);

  const statusKey = status.data ?? '';
  const message = actionMessage || (statusKey ? t(statusKey) : '');

  return useMemo(() => ({
    query,
    items: query.data ?? [],
    busy,
    message,
    controller,
    offline,
    refresh,
    publish: (documentId: string, previewEnabled = true) => action(async () => {
      await controller.publish(documentId, previewEnabled);
      return undefined;
    }, true),
    revoke: (shareId: string) => action(async () => {
      await controller.revoke(shareId);
      return undefined;
    }, true),
    share: (link: string, title?: string) => action(async () => ((await sharePublicUrl(link, title)) === 'copied' ? 'publicPublishing.copied' : undefined), false),
    copy: (link: string) => action(async () => {
      await copyText(link);
      return 'publicPublishing.copied';
    }, false),
  }), [query, busy, message, controller, offline, refresh, action]);
}
