import { useEffect, useState } from 'react';
import { useLocalContent } from '@/content';
import { retainBookCover, retainBookCoverUri } from '@/images/coverCache';
import { useSync } from '@/sync/context/SyncProvider';
import { coverUriOf } from '../bookCoverUri';

/**
 * The URL of a book's cover while `active`: read from the content store and, when its bytes are not here
 * yet, downloaded through sync and read again. The cover stays in the cover cache while shown. A cover
 * that cannot be had gives nothing (the placeholder shows).
 */
export function useBookCover(coverAttachmentId: string | undefined, { active = true, coverUri }: { active?: boolean; coverUri?: string } = {}): string | undefined {
  const { getRepository } = useLocalContent();
  const { downloadAttachments } = useSync();
  const [loaded, setLoaded] = useState<{ id: string; uri: string } | null>(null);

  useEffect(() => {
    if (!active || coverUri !== undefined || coverAttachmentId === undefined) return undefined;
    let live = true;
    const release = retainBookCover(coverAttachmentId);
    (async () => {
      const repository = await getRepository();
      let uri = await coverUriOf(repository, coverAttachmentId);
      if (uri === undefined && live) {
        await downloadAttachments([coverAttachmentId]);
        uri = await coverUriOf(repository, coverAttachmentId);
      }
      if (live && uri !== undefined) setLoaded({ id: coverAttachmentId, uri });
    })().catch(() => undefined);
    return () => {
      live = false;
      release();
    };
  }, [active, coverUri, coverAttachmentId, getRepository, downloadAttachments]);

  useEffect(() => {
    if (!active || coverUri === undefined) return undefined;
    return retainBookCoverUri(coverUri);
  }, [active, coverUri]);

  if (!active) return undefined;
  if (coverUri !== undefined) return coverUri;
  return loaded !== null && loaded.id === coverAttachmentId ? loaded.uri : undefined;
}
