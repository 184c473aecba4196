// The manuscript editor's saving: the draft a document is written through (entry, creation, reconciling,
// recoveries), the controller that saves every checkpoint, version names, and the picture hand-offs.
export { type ManuscriptDraft, type ManuscriptStore } from './manuscriptStore';
export { checkedSnapshot, snapshotOfBody, type EditorSnapshot } from './checkedSnapshot';
export { prepareProseManuscript, type PrepareOptions } from './prepareProseManuscript';
export { reconcilePublishedProse } from './reconcilePublishedProse';
export { reconcileSourceDocument } from './reconcileSourceDocument';
export { holdsOnlySavedText, readEditorEntry, restoreEditorRecovery, type EditorEntryRead, type RecoveryRestore } from './editorEntry';
export { compareRecovery, type RecoveryComparison } from './recoveryComparison';
export { useEditorV2Entry, type EditorV2Entry } from './useEditorV2Entry';
export {
  ManuscriptController, type ManuscriptControllerPorts, type ManuscriptMetadata, type ManuscriptValue, type ManuscriptView,
} from './manuscriptController';
export { useManuscriptView, useProseV2Manuscript, type ProseV2Manuscript } from './useProseV2Manuscript';
export { MANUSCRIPT_NAME_GRAPHEMES, limitManuscriptName, normalizeManuscriptName } from './manuscriptName';
export { countManuscript, type ManuscriptStats } from './manuscriptStats';
export { MAX_IMPORTED_IMAGE_BYTES, decodeValidatedImageDataUrl, imageDataUrl } from './imageDataUrl';
export {
  MAX_PROSE_IMAGE_DATA_URL, MAX_PROSE_IMAGE_FILES, MAX_PROSE_IMAGE_FILE_BYTES, MAX_PROSE_IMAGE_SIDE, canvasImageCodec,
  fittedImageSize, prepareProseImageFiles, type DecodedImage, type ImageCodec, type ImageFileLike,
} from './prepareProseImageFiles';
export { attachWritingImages, importWritingImages, type WritingImage } from './writingImages';
export {
  ManuscriptServicesContext, defaultManuscriptServices, useManuscriptServices, type ManuscriptExportFormat, type ManuscriptExportResult,
  type ManuscriptServices, type PickedImages, type PreparedImage,
} from './manuscriptServices';
