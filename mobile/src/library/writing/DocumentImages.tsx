import { useQuery } from '@tanstack/react-query';
import { type RefObject, useEffect, useRef, useState } from 'react';
import { useLocalContent } from '@/content';
import { referencedMarkdownImageIds } from '@/editor/markdown/bodyBlocks';
import { useSync } from '@/sync/context/SyncProvider';
import { loadAttachmentUris } from '../book/documentImages';
import { ReadingImage } from '../book/ReadingImage';

const MOUNT_MARGIN_PX = 480;
const PORTRAIT_CACHE_MS = 10_000;

/** The attachments listed on a document that its body does not show itself. */
export function unreferencedImageIds(body: string, imageAttachmentIds: readonly string[] | undefined): string[] {
  const referenced = new Set(referencedMarkdownImageIds(body));
  return (imageAttachmentIds ?? []).filter((id) => !referenced.has(id));
}

/** True once `element` comes within 480 px of the scroll area `root` (the viewport without one). */
function useNearScrollArea(element: RefObject<HTMLElement | null>, root?: RefObject<HTMLElement | null>): boolean {
  const [near, setNear] = useState(false);
  useEffect(() => {
    const target = element.current;
    if (near || !target) return undefined;
    if (typeof IntersectionObserver === 'undefined') {
      setNear(true);
      return undefined;
    }
    const observer = new IntersectionObserver((entries) => {
      if (entries.some((entry) => entry.isIntersecting)) setNear(true);
    }, { root: root?.current ?? null, rootMargin: `${MOUNT_MARGIN_PX}px` });
    observer.observe(target);
    return () => observer.disconnect();
  }, [element, root, near]);
  return near;
}

function StoredImage({ id, kind, scrollArea }: { id: string; kind?: string; scrollArea?: RefObject<HTMLElement | null> }) {
  const box = useRef<HTMLDivElement>(null);
  const near = useNearScrollArea(box, scrollArea);
  const { getRepository } = useLocalContent();
  const { providerKind, ready, remoteContentRevision, downloadAttachments } = useSync();
  const image = useQuery({
    queryKey: [kind === undefined ? 'writing-images' : 'inline-attachment-images', providerKind ?? null, ready, remoteContentRevision, kind ?? null, [id]],
    queryFn: async ({ signal }) => (await loadAttachmentUris(getRepository, [id], downloadAttachments, signal, kind))[0] ?? null,
    enabled: near,
    gcTime: kind === 'portrait' ? PORTRAIT_CACHE_MS : undefined,
    meta: { persist: false },
  });
  return (
    <div ref={box} data-testid="document-image" style={{ minHeight: near ? undefined : 120 }}>
      {near && <ReadingImage uri={image.data ?? undefined} loading={image.isPending} failed={image.isError || image.data === null} onRetry={() => void image.refetch()} />}
    </div>
  );
}

/**
 * The images listed on a document but not shown by its body, below it: from a public share's assets when
 * given, else each loaded from the store once near the reading scroll area. Card views (cast, world) use it too.
 */
export function DocumentImages({ body, imageAttachmentIds, kind, scrollArea, shareAssets }: {
  body: string;
  imageAttachmentIds?: readonly string[];
  kind?: string;
  scrollArea?: RefObject<HTMLElement | null>;
  shareAssets?: ReadonlyMap<string, string>;
}) {
  const ids = unreferencedImageIds(body, imageAttachmentIds);
  if (ids.length === 0) return null;
  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 12 }} data-testid="document-images">
      {ids.map((id) => (shareAssets
        ? <ReadingImage key={id} uri={shareAssets.get(id)} loading={false} failed={!shareAssets.has(id)} />
        : <StoredImage key={id} id={id} kind={kind} scrollArea={scrollArea} />))}
    </div>
  );
}
