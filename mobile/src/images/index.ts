// Pictures: picking, preparing for storage, cover scaling with its bounded cache, and thumbnails.
export {
  GIF_MAX_BYTES, JPEG_MAX_BYTES, JPEG_STEPS, MAX_IMAGE_SIDE, PNG_MAX_BYTES, fitSide, prepareAsset, releasePreparedImageCache,
  type ImageCodec, type ImageFailure, type ImageSource, type PreparedImage,
} from './prepareImage';
export { canvasImageCodec } from './canvasCodec';
export { pickAndPrepareImage, pickAndPrepareImages, pickBookCover, prepareDroppedFiles, type PickedImages } from './pickImages';
export {
  COVER_CACHE_BYTES, COVER_CACHE_ENTRIES, createCoverCache, loadBookCoverUri, prepareWebCover, retainBookCover, retainBookCoverUri,
  type CoverCache, type CoverLoader,
} from './coverCache';
export { createPersistentThumbnail } from './thumbnails';
export { PORTRAIT_SIDE, cropCharacterImage, pickAndPrepareCharacterImage, portraitSquare, type PortraitCrop } from './portraits';
export { publicationImage, publicationThumbnail, type AttachmentSource } from './publication';
export { createInlineAttachmentUri, prepareInlinePortrait } from './inlineAttachments';
export { bytesToBase64 } from '@/files';
