// Files the writer saves: the desktop save dialog of the shell, and the browser download outside it.
export { base64ToBytes } from './base64ToBytes';
export { bytesToBase64 } from './bytesToBase64';
export { downloadFile } from './downloadFile';
export { saveDesktopFile } from './saveDesktopFile';
export { saveDocumentImage, type DocumentImageSaveResult } from './saveDocumentImage';
export { readReferenceFile, referenceFileBookmark } from './referenceFiles';
export { pathFileName, readShellFile, showOpenDialog, showSaveDialog, writeShellFile, type FileFilter } from './shellFiles';
export type { DesktopSaveResult } from './saveDesktopFile';
