// The reading view: one document read-only, with find, contents, the remembered position and the document menu.
export { NoteDetailScreen } from './NoteDetailScreen';
export { readingBlocks, READING_TEXT_BLOCK_SIZE, type ReadingBlock } from './readingBlocks';
export { projectMarkdownText, readingHeadings, readingMatches, readingMetrics, matchSnippet } from './readingText';
export { createReadingPositionStore, readingBodySignature, READING_POSITIONS_KEY } from './readingPosition';
export { verticalPreviewHtml, VERTICAL_PREVIEW_LABEL } from './verticalPreviewHtml';
export { VerticalPreview } from './VerticalPreview';
export { FindBar, isFindShortcut, useFindShortcut } from './FindBar';
export { PreviewDirectionPicker, readPreviewDirection, savePreviewDirection, PREVIEW_DIRECTION_KEY } from './previewDirection';
export { ScrollJumpButton, useScrollJump } from './ScrollJumpButton';
export { BookCharactersProvider, useBookCharacters } from './bookCharacters';
