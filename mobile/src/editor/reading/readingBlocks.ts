import { isAnnotationDefinitionBlock, normalizeAnnotationReferences } from '@/editor/markdown/annotations';
import { paragraphBlocks } from '@/editor/markdown/bodyBlocks';
import { writingTypeMarkdown } from '@/editor/markdown/sanitize';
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

function computeBlocks(text: string): ReadingBlock[] {
  if (text.trim() === '') return [{ id: 'reading-0', text: '' }];
  const texts = accumulate(paragraphBlocks(text).filter((block) => !isAnnotationDefinitionBlock(block.text)).flatMap((block) => splitLeadingLines(block.text)));
  if (texts.length === 0) return [{ id: 'reading-0', text: '' }];
  return texts.flatMap((blockText, index): ReadingBlock[] => {
    const id = `reading-${index}`;
    if (hasDialogue(blockText)) return [{ id, text: blockText }];
    const prepared = prepareReadingText(blockText);
    if (prepared === undefined || prepared.length === 0) return [{ id, text: blockText }];
    const pieces = prepared.flatMap((paragraph) => splitPreparedReadingText(paragraph, READING_TEXT_BLOCK_SIZE));
    if (pieces.length === 1) return [{ id, text: blockText, source: blockText, prepared: pieces[0] }];
    return pieces.map((piece, n) => {
      const start = piece.textOffset ?? 0;
      const end = n === pieces.length - 1 ? blockText.length : start + piece.text.length;
      return { id: `${id}-prepared-${n}`, text: blockText.slice(start, end), source: blockText, prepared: piece };
    });
  });
}

/** The reading list of a body: typed documents as Markdown, cut into blocks, long plain paragraphs into pieces. */
export function readingBlocks(body: string): ReadingBlock[] {
  const text = normalizeAnnotationReferences(writingTypeMarkdown(body));
  return cache.get(text, () => computeBlocks(text));
}
