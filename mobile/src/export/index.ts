// Export of writing to files and the shell's save dialog.
export { bytesToBase64, base64ToBytes } from './base64';
export { downloadInBrowser, fileSaveFeedbackKey, saveDesktopFile, type FileSaveResult } from './saveDesktopFile';
export {
  exportDocuments, exportFormats, exportWriting, loadExportRenderers, type ExportDocument, type ExportFormat, type ExportRenderers,
} from './exportDocuments';
