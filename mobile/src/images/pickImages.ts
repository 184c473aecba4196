import { i18n } from '@/i18n/i18n';
import { isInsideShell } from '@/shell';
import { pathFileName, readShellFile, showOpenDialog } from '@/files';
import { canvasImageCodec, loadImageElement } from './canvasCodec';
import { type ImageCodec, type ImageFailure, type PreparedImage, prepareAsset, refuseSvg, releasePreparedImageCache } from './prepareImage';

/** What a pick brought: the prepared pictures and those that failed. */
export interface PickedImages {
  readonly images: PreparedImage[];
  readonly failures: ImageFailure[];
}

// HEIC and HEIF are left out: neither the shell's web view nor the browser can decode them, so offering
// them would only lead to a failure after the writer chose.
const PICKABLE_EXTENSIONS = ['jpg', 'jpeg', 'png', 'gif', 'webp'];
const PICKABLE_TYPES = 'image/jpeg,image/png,image/gif,image/webp';

const reasonOf = (error: unknown) => (error instanceof Error && error.message !== '' ? error.message : 'IMAGE_FAILED');

/**
 * Prepares dropped or chosen files one after the other; a file that fails is recorded and the next goes
 * on. The object URL of each file is released unless it became the picture's preview.
 */
export async function prepareDroppedFiles(files: readonly File[], codec: ImageCodec = canvasImageCodec): Promise<PickedImages> {
  const images: PreparedImage[] = [];
  const failures: ImageFailure[] = [];
  for (const file of files) {
    const uri = URL.createObjectURL(file);
    let preview: string | undefined;
    try {
      // Refused before decoding: an SVG would otherwise fail as an undecodable file.
      refuseSvg(file.type, file.name);
      const element = await loadImageElement(uri);
      const image = await prepareAsset(
        { uri, width: element.naturalWidth, height: element.naturalHeight, mimeType: file.type, fileName: file.name }, codec,
      );
      preview = image.previewUri;
      images.push(image);
    } catch (error) {
      failures.push({ name: file.name, reason: reasonOf(error) });
    } finally {
      if (preview !== uri) URL.revokeObjectURL(uri);
    }
  }
  return { images, failures };
}

// The file name after the last "/" or "\", "image" when empty; the type from the extension.
function shellFile(path: string, bytes: Uint8Array): File {
  const name = pathFileName(path) || 'image';
  const extension = (name.includes('.') ? name.split('.').pop() ?? '' : '').toLowerCase();
  const type = extension === 'jpg' || extension === 'jpeg' ? 'image/jpeg' : `image/${extension}`;
  return new File([bytes as BlobPart], name, { type });
}

async function pickInShell(): Promise<{ files: File[]; failures: ImageFailure[] }> {
  const paths = await showOpenDialog({
    title: i18n.t('common.fileDialog.chooseImages'), multiple: true, directory: false, filters: [{ name: i18n.t('common.imageFileFilter'), extensions: PICKABLE_EXTENSIONS }],
  });
  const files: File[] = [];
  const failures: ImageFailure[] = [];
  for (const path of paths) {
    try {
      files.push(shellFile(path, await readShellFile(path)));
    } catch (error) {
      failures.push({ name: pathFileName(path) || 'image', reason: reasonOf(error) });
    }
  }
  return { files, failures };
}

// The page's file chooser; a dismissed chooser gives no files.
function pickInPage(): Promise<File[]> {
  return new Promise((resolve) => {
    const input = document.createElement('input');
    input.type = 'file';
    input.accept = PICKABLE_TYPES;
    input.multiple = true;
    input.style.display = 'none';
    const finish = (files: File[]) => {
      input.remove();
      resolve(files);
    };
    input.addEventListener('change', () => finish([...(input.files ?? [])]), { once: true });
    input.addEventListener('cancel', () => finish([]), { once: true });
    document.body.appendChild(input);
    input.click();
  });
}

/** Lets the writer choose pictures (the shell's open dialog, or the page's chooser) and prepares each. */
export async function pickAndPrepareImages(codec: ImageCodec = canvasImageCodec): Promise<PickedImages> {
  if (isInsideShell()) {
    const { files, failures } = await pickInShell();
    const prepared = await prepareDroppedFiles(files, codec);
    return { images: prepared.images, failures: [...failures, ...prepared.failures] };
  }
  return prepareDroppedFiles(await pickInPage(), codec);
}

/**
 * One chosen picture, prepared; nothing when the writer chose none. Further chosen pictures are released;
 * when none could be prepared the first failure's reason is raised.
 */
export async function pickAndPrepareImage(codec: ImageCodec = canvasImageCodec): Promise<PreparedImage | undefined> {
  const { images, failures } = await pickAndPrepareImages(codec);
  for (const extra of images.slice(1)) releasePreparedImageCache(extra.previewUri);
  if (images.length > 0) return images[0];
  if (failures.length > 0) throw new Error(failures[0].reason);
  return undefined;
}

/** The book cover picker: one prepared picture or nothing. */
export const pickBookCover = pickAndPrepareImage;
