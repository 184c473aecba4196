import { createContext, useContext } from 'react';
import type { DocumentRecord } from '@/records';
import type { ImageMimeType } from '@/records';
import { copyText, readClipboardText } from '@/clipboard';
import { pickAndPrepareImages, releasePreparedImageCache } from '@/images';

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

/** What became of an export: written, dialog dismissed, or (outside the shell) a browser download started. */
export type ManuscriptExportResult = 'saved' | 'cancelled' | 'prepared' | 'download-requested';

/**
 * The hand-offs of the manuscript editor to services that other parts of the application own: the image
 * picker, the download of pictures through sync, the system clipboard and export.
 */
export interface ManuscriptServices {
  pickImages(): Promise<PickedImages>;
  downloadAttachments(hashes: readonly string[]): Promise<void>;
  readClipboardText(): Promise<string | null>;
  copyText(text: string): Promise<void>;
  exportDocument(format: ManuscriptExportFormat, document: DocumentRecord): Promise<ManuscriptExportResult>;
}

/**
 * The services an editor has without the application around it: the image picker and the system
 * clipboard. Downloads through sync and export are the application's (see the start-up's manuscript
 * services); here they refuse.
 */
export const defaultManuscriptServices: ManuscriptServices = {
  async pickImages() {
    const { images, failures } = await pickAndPrepareImages();
    // The editor keeps the bytes; the previews made while preparing are not needed.
    for (const image of images) releasePreparedImageCache(image.previewUri);
    return { images: images.map(({ bytes, mimeType }) => ({ bytes, mimeType })), failures: failures.length };
  },
  downloadAttachments: () => Promise.reject(new Error('ATTACHMENT_DOWNLOAD_UNAVAILABLE')),
  readClipboardText,
  copyText,
  exportDocument: () => Promise.reject(new Error('EXPORT_UNAVAILABLE')),
};

/** The services the editors of a subtree use; the default until a provider gives the application's own. */
export const ManuscriptServicesContext = createContext<ManuscriptServices>(defaultManuscriptServices);

/** The manuscript services of the surrounding provider. */
export function useManuscriptServices(): ManuscriptServices {
  return useContext(ManuscriptServicesContext);
}
