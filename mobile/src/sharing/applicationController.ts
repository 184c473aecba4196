// The one publication controller every view of the page shares, over the local content, the active
// provider's recovery store and sync's attachment download.
import { env } from '@/api';
import type { SqliteContentStore } from '@/content';
import { publicationImage, publicationThumbnail } from '@/images/publication';
import type { BookCharacter } from '@/records';
import { bookPassword } from '@/security/stores';
import { getRandomBytes, sha256Hex } from '@/storage';
import { buildPublication, type PublicationImage } from './buildPublication';
import { publicationApi } from './publicationApi';
import { publicationLinkPreview } from './publicationLinkPreview';
import { PublicationController } from './PublicationController';
import { publicationOwnerKeys, type RecoveryRecordSource } from './ownerKeys';

/** What the shared controller is made of: the local content, the recovery store and sync's download. */
export interface ApplicationControllerSources {
  getRepository(): Promise<SqliteContentStore>;
  getRecoveryStore(): Promise<RecoveryRecordSource>;
  downloadAttachments(hashes: readonly string[]): Promise<number>;
}

let shared: { sources: [unknown, unknown, unknown]; controller: PublicationController } | undefined;

/**
 * The publication's picture of an attachment (see `publicationImage`): a picture this device lacks is fetched
 * through sync first; one that still cannot be had, or cannot be drawn, is "PUBLIC_IMAGE_MISSING".
 */
export function applicationPublicationImage(
  { getRepository, downloadAttachments }: Pick<ApplicationControllerSources, 'getRepository' | 'downloadAttachments'>,
): PublicationImage {
  const download = async (hashes: string[]) => {
    await downloadAttachments(hashes).catch(() => undefined);
  };
  return async (attachmentId: string, character?: BookCharacter) => publicationImage(await getRepository(), attachmentId, download, character);
}

function createController(sources: ApplicationControllerSources): PublicationController {
  const { getRepository, getRecoveryStore } = sources;
  const image = applicationPublicationImage(sources);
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
