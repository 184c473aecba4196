// The one publication controller every view of the page shares, over the local content, the active
// provider's recovery store and sync's attachment download.
import { env } from '@/api';
import type { SqliteContentStore } from '@/content';
import { bytesToBase64 } from '@/files';
import { publicationImage, publicationThumbnail } from '@/images/publicationImages';
import type { BookCharacter } from '@/records';
import { bookPassword } from '@/security/stores';
import { getRandomBytes, sha256Hex } from '@/storage';
import { buildPublication } from './buildPublication';
import { publicationApi } from './publicationApi';
import { publicationLinkPreview } from './publicationLinkPreview';
import { PublicationController } from './PublicationController';
import { publicationOwnerKeys, type RecoveryRecordSource } from './ownerKeys';

export interface ApplicationControllerSources {
  getRepository(): Promise<SqliteContentStore>;
  getRecoveryStore(): Promise<RecoveryRecordSource>;
  downloadAttachments(hashes: readonly string[]): Promise<number>;
}

const PICTURE_WIDTH = 1200;
const PORTRAIT_WIDTH = 256;

let shared: { sources: [unknown, unknown, unknown]; controller: PublicationController } | undefined;

function createController({ getRepository, getRecoveryStore, downloadAttachments }: ApplicationControllerSources): PublicationController {
  const image = async (attachmentId: string, character?: BookCharacter) => {
    const repository = await getRepository();
    let content = await repository.getAttachmentContent(attachmentId);
    if (content === undefined) {
      await downloadAttachments([attachmentId]).catch(() => undefined);
      content = await repository.getAttachmentContent(attachmentId);
    }
    if (content === undefined) throw new Error('PUBLIC_IMAGE_MISSING');
    try {
      return await publicationImage(content.bytes, content.mimeType, character ? PORTRAIT_WIDTH : PICTURE_WIDTH);
    } catch {
      // A picture the page cannot redraw still travels when its type is one readers accept.
      if (!/^image\/(jpeg|png|gif)$/.test(content.mimeType)) throw new Error('PUBLIC_IMAGE_MISSING');
      return `data:${content.mimeType};base64,${bytesToBase64(content.bytes)}`;
    }
  };
  return new PublicationController({
    api: publicationApi,
    keys: publicationOwnerKeys(getRecoveryStore),
    random: getRandomBytes,
    digest: (text) => sha256Hex(text),
    origin: env.EXPO_PUBLIC_WEB_URL,
    previewImage: publicationThumbnail,
    async snapshot(documentId) {
      const repository = await getRepository();
      const document = await repository.getDocument(documentId);
      if (!document) throw new Error('PUBLIC_DOCUMENT_MISSING');
      if (await bookPassword.exists(document.bookId) && !bookPassword.isUnlocked(document.bookId)) throw new Error('PUBLIC_BOOK_LOCKED');
      return buildPublication(repository, documentId, image, publicationLinkPreview);
    },
  });
}

/** The shared controller, made again only when one of its sources changes. */
export function applicationPublicationController(sources: ApplicationControllerSources): PublicationController {
  const key: [unknown, unknown, unknown] = [sources.getRepository, sources.getRecoveryStore, sources.downloadAttachments];
  if (!shared || shared.sources.some((source, index) => source !== key[index])) {
    shared = { sources: key, controller: createController(sources) };
  }
  return shared.controller;
}
