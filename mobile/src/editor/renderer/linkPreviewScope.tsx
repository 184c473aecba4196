import { createContext, useContext } from 'react';
import { DocumentLinkPreviews, LinkPreview, documentPreviewLinks, MAX_DOCUMENT_PREVIEWS } from '@/editor/linkPreview';

/**
 * The preview addresses a block of a longer document may show, when the document is rendered block by block;
 * null when a block stands alone. A document shows at most three previews, each after the first block that
 * links to it.
 */
export const LinkPreviewScopeContext = createContext<readonly string[] | null>(null);

/** For each block text in order, the preview addresses it shows: the document's first three, each once. */
export function previewOwners(texts: readonly string[]): string[][] {
  const taken = new Set<string>();
  return texts.map((text) => {
    if (taken.size >= MAX_DOCUMENT_PREVIEWS) return [];
    const owned: string[] = [];
    for (const url of documentPreviewLinks(text)) {
      if (taken.has(url) || taken.size >= MAX_DOCUMENT_PREVIEWS) continue;
      taken.add(url);
      owned.push(url);
    }
    return owned;
  });
}

/** The preview cards after a rendered block: its own links when alone, else the ones its document gives it. */
export function BlockLinkPreviews({ source }: { source: string }) {
  const scope = useContext(LinkPreviewScopeContext);
  if (scope === null) return <DocumentLinkPreviews source={source} />;
  return <>{scope.map((url) => <LinkPreview key={url} url={url} />)}</>;
}
