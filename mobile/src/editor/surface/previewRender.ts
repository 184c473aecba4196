import { DOMSerializer, type Node as ProseNode } from 'prosemirror-model';
import type { BookCharacter } from '@/records';
import { type ImageResolver, presentProseCharacter } from './characterView';
import { acceptedImageUrl } from './imageView';
import { type DialogueStyle, emphasizeProseDialogues, presentProseDialogues } from './previewDialogues';

/** What the rich preview draws with. */
export interface PreviewPresentation {
  characters: readonly BookCharacter[];
  resolveImage?: ImageResolver;
  dialogueStyle?: DialogueStyle;
}

/** Puts the picture of each placeholder in place once its source resolves to a URL the page may show. */
function presentPreviewPictures(root: HTMLElement, resolveImage: ImageResolver | undefined): () => void {
  let live = true;
  for (const placeholder of root.querySelectorAll<HTMLElement>('[data-image-source]')) {
    const source = placeholder.dataset.imageSource ?? '';
    void Promise.resolve(resolveImage ? resolveImage(source) : source).then((url) => {
      if (!live || !acceptedImageUrl(url)) return;
      const figure = document.createElement('span');
      figure.dataset.previewPicture = 'true';
      figure.style.cssText = 'display:block';
      const image = document.createElement('img');
      image.alt = placeholder.dataset.imageAlt ?? '';
      const width = Number(placeholder.dataset.imageWidth);
      if (placeholder.dataset.imageWidth && Number.isFinite(width) && width > 0) image.style.width = `${width}px`;
      image.style.maxWidth = '100%';
      image.src = url;
      const caption = document.createElement('span');
      caption.style.cssText = 'display:block;text-align:center;font-size:14px';
      caption.textContent = placeholder.dataset.imageCaption ?? '';
      figure.append(image, caption);
      placeholder.replaceWith(figure);
    }, () => undefined);
  }
  return () => {
    live = false;
  };
}

/**
 * Draws a document read-only into `root` through the schema's output rules, followed by one "[^id]: text"
 * paragraph per annotation; speakers show as portraits, dialogue lines take the dialogue style and picture
 * placeholders become their pictures. The answer stops pictures and portraits still loading.
 */
export function renderProsePreview(root: HTMLElement, doc: ProseNode, presentation: PreviewPresentation): () => void {
  root.replaceChildren(DOMSerializer.fromSchema(doc.type.schema).serializeFragment(doc.content));
  const annotations = (doc.attrs.annotations ?? {}) as Record<string, string>;
  for (const [id, text] of Object.entries(annotations)) {
    const note = document.createElement('p');
    note.textContent = `[^${id}]: ${text}`;
    root.append(note);
  }
  const { characters, resolveImage } = presentation;
  const stops = [...root.querySelectorAll<HTMLElement>('[data-character-alias]')].map((element) =>
    presentProseCharacter(element, element.dataset.characterAlias ?? '', characters, resolveImage, true));
  stops.push(presentProseDialogues(root, characters, resolveImage));
  emphasizeProseDialogues(root, presentation.dialogueStyle);
  stops.push(presentPreviewPictures(root, resolveImage));
  return () => stops.forEach((stop) => stop());
}
