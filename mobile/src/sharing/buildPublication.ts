// The plaintext snapshot of one document: its text with attached pictures renamed to the snapshot's own
// asset names, the characters that speak in it, and the previews of its first links.
import { paragraphBlocks, parseBlockDecoration, referencedMarkdownImageIds } from '@/editor/markdown';
import { characterDialogueLines } from '@/editor/renderer/dialogueLines';
import { schedulerText } from '@/formats/scheduler';
import type { Book, BookCharacter, DocumentRecord } from '@/records';
import { documentPreviewLinks } from '@/editor/linkPreview';
import type { PublicLinkPreview, PublicSnapshot } from './snapshotFormat';

export interface PublicationRepository {
  getDocument(id: string): Promise<DocumentRecord | undefined>;
  getBook(id: string): Promise<Book | undefined>;
}

/** A stored picture as a data address; `character` is given for a portrait. */
export type PublicationImage = (attachmentId: string, character?: BookCharacter) => Promise<string>;
export type PublicationLinkPreview = (link: string) => Promise<PublicLinkPreview | undefined>;

const escapeRegExp = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

/** The characters whose dialogue lines appear in the body, each once, in order of first line. */
export function speakingCharacters(body: string, characters: readonly BookCharacter[]): BookCharacter[] {
  const found = new Map<string, BookCharacter>();
  for (const block of paragraphBlocks(body)) {
    const lines = characterDialogueLines(parseBlockDecoration(block.text).content, characters) ?? [];
    for (const line of lines) if (line.character && !found.has(line.character.id)) found.set(line.character.id, line.character);
  }
  return [...found.values()];
}

/**
 * The snapshot of one document: its speaking characters with their portraits, its pictures as the
 * snapshot's own assets, and with `linkPreview` the previews of its first three links.
 */
export async function buildPublication(
  repository: PublicationRepository,
  documentId: string,
  image: PublicationImage,
  linkPreview?: PublicationLinkPreview,
): Promise<PublicSnapshot> {
  const document = await repository.getDocument(documentId);
  const book = document ? await repository.getBook(document.bookId) : undefined;
  if (!document || !book) throw new Error('PUBLIC_DOCUMENT_MISSING');

  const assets: Record<string, string> = {};
  const characters: BookCharacter[] = [];
  for (const character of speakingCharacters(document.body, book.characters ?? [])) {
    if (character.illustrationAttachmentId === undefined) {
      characters.push(character);
      continue;
    }
    const name = `portrait-${character.id}`;
    assets[name] = await image(character.illustrationAttachmentId, character);
    characters.push({
      id: character.id, name: character.name, alias: character.alias,
      ...(character.previousAliases ? { previousAliases: character.previousAliases } : {}),
      illustrationAttachmentId: name,
    });
  }

  let markdown = schedulerText(document.body);
  for (const [index, id] of referencedMarkdownImageIds(markdown).entries()) {
    const name = `image-${index}`;
    assets[name] = await image(id);
    markdown = markdown.replace(new RegExp(`attachment:${escapeRegExp(id)}(?![\\w-])`, 'g'), `attachment:${name}`);
  }
  // Pictures kept on this device only make no sense to a reader: their alternative text stands in.
  markdown = markdown.replace(/!\[((?:\\.|[^\\\]])*)\]\(\s*<?(?:file|content|blob):[^)]*\)/gi, '$1');

  let linkPreviews: Record<string, PublicLinkPreview> | undefined;
  if (linkPreview) {
    const links = documentPreviewLinks(markdown);
    const previews = await Promise.all(links.map((link) => linkPreview(link).catch(() => undefined)));
    const kept = links.flatMap((link, index) => (previews[index] ? [[link, previews[index]] as const] : []));
    if (kept.length > 0) linkPreviews = Object.fromEntries(kept);
  }

  return {
    version: 1,
    createdAt: document.updatedAt,
    books: [{
      title: book.title,
      updatedAt: book.updatedAt,
      documents: [{
        title: document.title,
        markdown,
        updatedAt: document.updatedAt,
        ...(characters.length > 0 ? { characters } : {}),
        ...(Object.keys(assets).length > 0 ? { assets } : {}),
        ...(linkPreviews ? { linkPreviews } : {}),
      }],
    }],
  };
}
