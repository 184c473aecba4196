/** The outcome of handing a file to the writer: written, dialog dismissed, prepared, or a browser download started. */
export type FileSaveResult = 'saved' | 'cancelled' | 'prepared' | 'download-requested';

/** The translation key of the notice shown for a save result. */
export function fileSaveFeedbackKey(result: FileSaveResult): string {
  switch (result) {
    case 'saved': return 'common.fileSave.saved';
    case 'cancelled': return 'common.fileSave.cancelled';
    case 'prepared': return 'common.fileSave.prepared';
    default: return 'common.fileSave.downloadRequested';
  }
}
