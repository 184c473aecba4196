import { createContext, useContext } from 'react';
import type { DocumentRecord } from '@/records';
import type { ImageMimeType } from '@/records';

/** A picture the image picker prepared: its bytes and type. */
export interface PreparedImage {
  readonly bytes: Uint8Array;
  readonly mimeType: ImageMimeType;
}

/** What one run of the image picker brought: the prepared pictures and how many could not be prepared. */
export interface PickedImages {
  readonly images: readonly PreparedImage[];
  readonly failures: number;
}

/** The formats a document exports to from the editor. */
export type ManuscriptExportFormat = 'txt' | 'markdown' | 'pdf';

/**
 * The hand-offs of the manuscript editor to services that other parts of the application own: the image
 * picker, the download of pictures through sync, the system clipboard and export.
 */
export interface ManuscriptServices {
  pickImages(): Promise<PickedImages>;
  downloadAttachments(hashes: readonly string[]): Promise<void>;
  readClipboardText(): Promise<string | null>;
  copyText(text: string): Promise<void>;
  exportDocument(format: ManuscriptExportFormat, document: DocumentRecord): Promise<void>;
}

/** The services an editor uses until the application provides its own. */
export const defaultManuscriptServices: ManuscriptServices = {
  // seam: the image picker (choose, prepare and report failures) arrives with the export and images issue.
  pickImages: () => Promise.reject(new Error('IMAGE_PICKER_UNAVAILABLE')),
  // seam: the download of missing pictures through sync arrives with the sync engine issue.
  downloadAttachments: () => Promise.reject(new Error('ATTACHMENT_DOWNLOAD_UNAVAILABLE')),
  // seam: the shared clipboard service arrives with the native services; the page's clipboard stands in.
  async readClipboardText() {
    const text = await globalThis.navigator?.clipboard?.readText();
    return text === undefined || text === '' ? null : text;
  },
  async copyText(text) {
    const clipboard = globalThis.navigator?.clipboard;
    if (clipboard === undefined) throw new Error('CLIPBOARD_UNAVAILABLE');
    await clipboard.writeText(text);
  },
  // seam: export to txt, Markdown and PDF with the file download arrives with the export and images issue.
  exportDocument: () => Promise.reject(new Error('EXPORT_UNAVAILABLE')),
};

/** The services the editors of a subtree use; the default until a provider gives the application's own. */
export const ManuscriptServicesContext = createContext<ManuscriptServices>(defaultManuscriptServices);

/** The manuscript services of the surrounding provider. */
export function useManuscriptServices(): ManuscriptServices {
  return useContext(ManuscriptServicesContext);
}
