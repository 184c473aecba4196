// Link previews: which links get a card, fetching pages and images, parsing them, caching and the cards.
export { previewUrl } from './previewUrl';
export { parseLinkPreview, cutText, type LinkPreviewData } from './parseLinkPreview';
export { decodeEntities } from './entities';
export { documentPreviewLinks, MAX_DOCUMENT_PREVIEWS } from './documentPreviewLinks';
export { fetchPreviewResource, LinkPreviewError, type PreviewResource } from './fetchPreviewResource';
export { loadLinkPreview, openLinkPreview, openLinkPreviewURL } from './loadLinkPreview';
export { createPreviewCache, previewCache } from './previewCache';
export { useLinkPreview, type LinkPreviewState } from './useLinkPreview';
export { LinkPreview, DocumentLinkPreviews, PublicLinkPreviewsContext } from './LinkPreview';
export { ProseLinkPreview } from './ProseLinkPreview';
