// The Markdown body dialect: writer, reader, templates and the helpers every reader of a body uses.
export { manuscriptSerializer, type WrittenBlocks } from './serializer';
export { exportManuscript, exportManuscriptProjection, type ManuscriptProjection } from './projection';
export {
  assertProseTemplate,
  emptyProseTemplate,
  settleDiary,
  templateDate,
  templateExport,
  templateImport,
  manuscriptTemplates,
  type ManuscriptTemplate,
} from '@/editor/prose/templates';
export { importManuscript } from './reader';
export { writtenDocument } from './writtenForm';
export {
  applyBlockDecoration,
  blockCommentDecoration,
  parseBlockDecoration,
  isDefaultDecoration,
  defaultDecoration,
  type BlockDecoration,
} from './blockComments';
export {
  ANNOTATION_ID_PREFIX,
  annotationIdFromUrl,
  annotationReferences,
  isAnnotationDefinitionBlock,
  nextAnnotationNumber,
  normalizeAnnotationReferences,
  parseDocumentAnnotations,
  renderAnnotationReferences,
  rewriteAnnotationDefinitions,
  serializeAnnotations,
  splitAnnotations,
  superscriptNumber,
  type AnnotationDefinitions,
  type AnnotationReference,
  type DocumentAnnotation,
} from './annotations';
export {
  parseMarkdownTable,
  serializeMarkdownTable,
  tableCellAlignment,
  tableCellContent,
  tableMergeAt,
  type ParsedTable,
  type TableAlignment,
  type TableCellText,
  type TableMerge,
} from './tables';
export { writingMarkdownExtensions, dialectParser, type TaskState } from './dialect';
export { highlightColors, highlightBackground, type HighlightColor } from './highlightColors';
export {
  paragraphBlocks,
  imageAttachmentId,
  imageCaption,
  referencedMarkdownImageIds,
  type BodyBlock,
} from './bodyBlocks';
export { safeMarkdownUrl, sanitizeMarkdown, sanitizeExportMarkdown } from './sanitize';
export { markdownToPlainText, documentPreviewText } from './plainText';
export { renderTxt, renderMarkdown, type ExportItem } from './renderers';
export { sanitizeFilename } from './filenames';
