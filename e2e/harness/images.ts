import {
  createPersistentThumbnail, cropCharacterImage, pickAndPrepareCharacterImage, prepareDroppedFiles, publicationImage, publicationThumbnail,
} from '@/images';

// A bare page over the image preparation, with the page's own canvas, decoder and encoder.
const harness = { createPersistentThumbnail, cropCharacterImage, pickAndPrepareCharacterImage, prepareDroppedFiles, publicationImage, publicationThumbnail };

Object.assign(window, { tavrinImages: harness });
document.body.dataset.ready = 'true';

export type TavrinImagesHarness = typeof harness;
