// The composer's pictures are the images service's portraits: picked within 320 px, cropped to 320 x 320.
export {
  PORTRAIT_SIDE, cropCharacterImage, pickAndPrepareCharacterImage, releasePreparedImageCache, type PreparedImage as PreparedPortrait,
} from '@/images';
