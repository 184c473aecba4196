import {
  createPersistentThumbnail, cropCharacterImage, pickAndPrepareCharacterImage, prepareDroppedFiles, publicationImage, publicationThumbnail,
} from '@/images';
import { applicationPublicationImage } from '@/sharing/applicationController';

// A bare page over the image preparation, with the page's own canvas, decoder and encoder.
const harness = {
  createPersistentThumbnail, cropCharacterImage, pickAndPrepareCharacterImage, prepareDroppedFiles, publicationImage, publicationThumbnail,
  applicationPublicationImage,
};

Object.assign(window, { tavrinImages: harness });
document.body.dataset.ready = 'true';

export type TavrinImagesHarness = typeof harness;
