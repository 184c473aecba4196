import {
  ANNOTATION_ID_PREFIX, type DocumentAnnotation, isAnnotationDefinitionBlock, normalizeAnnotationReferences, parseDocumentAnnotations, renderAnnotationReferences,
} from '@/editor/markdown/annotations';
import { parseBlockDecoration } from '@/editor/markdown/blockComments';
import { paragraphBlocks } from '@/editor/markdown/bodyBlocks';
import { sanitizeMarkdown, writingTypeMarkdown } from '@/editor/markdown/sanitize';
import { MarkdownCache } from '@/editor/renderer/MarkdownCache';
import { isDialogueLine } from '@/editor/renderer/dialogueLines';
import { isPlainReadingText } from '@/editor/renderer/plainText';
import { type PreparedParagraph, prepareReadingText, splitPreparedReadingText } from '@/editor/renderer/preparedText';

/** A block of the reading list; pieces of a long paragraph carry the whole block's source and their paragraph. */
export interface ReadingBlock {
  id: string;
  text: string;
  source?: string;
  prepared?: PreparedParagraph;
}

/** The size long paragraphs are cut at for the list, in UTF-16 code units. */
export const READING_TEXT_BLOCK_SIZE = 1536;

const cache = new MarkdownCache<ReadingBlock[]>(512_000, 4);
const headingLine = /^#{1,6}\s+\S/;
const imageLine = /^!\[[^\n]*\]\([^\n]*\)\s*$/;

/** A paragraph block with its leading heading and image lines split off as blocks of their own. */
function splitLeadingLines(text: string): string[] {
  const lines = text.split('\n');
  const out: string[] = [];
  while (lines.length > 1 && (headingLine.test(lines[0]) || imageLine.test(lines[0]))) out.push(lines.shift() as string);
  out.push(lines.join('\n'));
  return out;
}

const hasDialogue = (text: string) => text.split('\n').some(isDialogueLine);

function accumulate(texts: readonly string[]): string[] {
  const out: string[] = [];
  let running: string[] = [];
  const close = () => {
    // Paragraph blocks keep the blank lines that end them, so joining them gives the text back.
    if (running.length > 0) out.push(running.join(''));
    running = [];
  };
  for (const text of texts) {
    const plain = isPlainReadingText(text);
    if (plain && !hasDialogue(text)) {
      running.push(text);
      continue;
    }
    close();
    if (!plain) {
      out.push(text);
      continue;
    }
    let current: string[] = [];
    for (const line of text.split('\n')) {
      if (isDialogueLine(line) && current.length > 0) {
        out.push(current.join('\n'));
        current = [];
      }
      current.push(line);
    }
    out.push(current.join('\n'));
  }
  close();
  return out;
}

/** A block's text ready for the fast path: plain text as it is, other text with its notes as links and made safe. */
function preparedSource(text: string, annotations: readonly DocumentAnnotation[]): string | undefined {
  if (isPlainReadingText(text)) return text;
  const { content, decoration } = parseBlockDecoration(text);
  // Aligned blocks keep their alignment on the general path.
  if ((decoration.alignment ?? 'left') !== 'left') return undefined;
  return sanitizeMarkdown(renderAnnotationReferences(content, annotations));
}

function computeBlocks(text: string): ReadingBlock[] {
  if (text.trim() === '') return [{ id: 'reading-0', text: '' }];
  const annotations = parseDocumentAnnotations(text);
  const texts = accumulate(paragraphBlocks(text).filter((block) => !isAnnotationDefinitionBlock(block.text)).flatMap((block) => splitLeadingLines(block.text)));
  if (texts.length === 0) return [{ id: 'reading-0', text: '' }];
  return texts.flatMap((blockText, index): ReadingBlock[] => {
    const id = `reading-${index}`;
    if (hasDialogue(blockText)) return [{ id, text: blockText }];
    const source = preparedSource(blockText, annotations);
    const prepared = source === undefined ? undefined : prepareReadingText(source);
    if (prepared === undefined || prepared.length === 0) return [{ id, text: blockText }];
    const pieces = prepared.flatMap((paragraph) => splitPreparedReadingText(paragraph, READING_TEXT_BLOCK_SIZE));
    if (pieces.length === 1) return [{ id, text: blockText, source: blockText, prepared: pieces[0] }];
    const plain = isPlainReadingText(blockText);
    return pieces.map((piece, n) => {
      const start = piece.textOffset ?? 0;
      const end = n === pieces.length - 1 ? blockText.length : start + piece.text.length;
      // Styled text has no slice of its own per piece: the first piece carries the whole source.
      const text = plain ? blockText.slice(start, end) : n === 0 ? blockText : '';
      return { id: `${id}-prepared-${n}`, text, source: blockText, prepared: piece };
    });
  });
}

/** The reading list of a body: typed documents as Markdown, cut into blocks, long plain paragraphs into pieces. */
export function readingBlocks(body: string): ReadingBlock[] {
  const text = normalizeAnnotationReferences(writingTypeMarkdown(body));
  return cache.get(text, () => computeBlocks(text));
}

/** Whether a block refers to a note: a prepared link to it, or its reference in the block's own text. */
export function referencesAnnotation(block: ReadingBlock, id: string): boolean {
  if (block.prepared !== undefined && block.prepared.spans.some((span) => span.href === `#${ANNOTATION_ID_PREFIX}${id}`)) return true;
  return block.text.includes(`[^${id}]`);
}

/** The text whose links each block previews: a block cut into pieces shows its cards after its last piece. */
export function previewTexts(blocks: readonly ReadingBlock[]): string[] {
  return blocks.map((block, index) => {
    const whole = block.id.replace(/-prepared-\d+$/, '');
    if (whole !== block.id && blocks[index + 1]?.id.startsWith(`${whole}-prepared-`)) return '';
    return block.source ?? block.text;
  });
}
