// The Markdown reading renderer: one block of a body rendered read-only, and the helpers the editor shares.
export { MarkdownCache } from './MarkdownCache';
export {
  BASELINE_READING_APPEARANCE, DEFAULT_READING_APPEARANCE, READING_APPEARANCE_KEY, READING_APPEARANCE_MISSING, READING_PRIMARY_FALLBACK,
  ReadingAppearanceContext, parseReadingAppearance, resolveReadingPresentation, useReadingAppearance,
  type ReadingAppearance, type ReadingAppearanceValue, type ReadingPresentation,
} from './readingAppearance';
export { hasMarkdownTable, isPlainReadingText } from './plainText';
export { codeLanguage, codeSpanColor, highlightCode, CODE_HIGHLIGHT_LIMIT, type CodeToken } from './highlightCode';
export { MarkdownCodeBlock, markdownCodeBlockScrollProps } from './MarkdownCodeBlock';
export { tableCellTypography, tableLayout, TABLE_ROW_HEIGHT, type TableLayout, type TableLayoutCell } from './tableLayout';
export { TableSurface, type TableCellInfo } from './TableSurface';
export { characterDialogueLines, isDialogueLine, normalizeCharacterAlias, type DialogueLine } from './dialogueLines';
export { BookCharactersContext, StaticBookCharactersProvider, useCharacterDialogueLines, useProvidedCharacters } from './characters';
export { CharacterDialogues } from './CharacterDialogues';
export { CharacterPortrait, CharacterPortraitContainer, CharacterPortraitImage } from './CharacterPortrait';
export { characterCropFrame, clampCharacterCrop, defaultCharacterCrop } from './characterCrop';
export { ReadingImagesContext, useAttachmentUri, type ReadingImages } from './readingImages';
export { ImageFigure, ReadingImage } from './ReadingImage';
export { findDocumentMatches, HighlightedText, literalPattern, textMatches, type TextMatch } from './search';
export { SafeMarkdown, sameMarkdownProps, useStableCallbacks, type CellStyle, type SafeMarkdownProps } from './SafeMarkdown';
export { BlockDecorationFrame, useDecorationColor } from './BlockDecorationFrame';
export { AnnotationList } from './AnnotationList';
export { DEFAULT_TEXT_BLOCK_SIZE, TEXT_BLOCK_SIZE_ERROR, joinDocumentBlocks, splitDocumentBody, type TextBlock } from './splitDocumentBody';
export {
  prepareReadingText, preparedReadingRuns, preparedTextMatches, splitPreparedReadingText, type PreparedParagraph, type PreparedRun, type PreparedSpan,
} from './preparedText';
export { PreparedReadingParagraph } from './PreparedReadingParagraph';
export { BlockLinkPreviews, LinkPreviewScopeContext, previewOwners } from './linkPreviewScope';
