// Export of writing to files and the shell's save dialog.
export { fileSaveFeedbackKey, type FileSaveResult } from './fileSaveFeedback';
export {
  exportDocuments, exportFormats, exportWriting, loadExportRenderers, type ExportDocument, type ExportFormat, type ExportRenderers,
} from './exportDocuments';
