import markdownIt from 'markdown-it';
import { blockCommentDecoration, parseBlockDecoration } from './blockComments';

const { unescapeAll } = markdownIt().utils;

/** One block of a body as text; ids are "paragraph-" and the index. */
export interface BodyBlock {
  id: string;
  text: string;
}

const anyFence = /^ {0,3}(`{3,}|~{3,})/m;

function fenceOpening(line: string): { char: string; length: number } | undefined {
  const match = /^ {0,3}(`{3,}|~{3,})(.*)$/.exec(line);
  if (!match || (match[1][0] === '`' && match[2].includes('`'))) return undefined;
  return { char: match[1][0], length: match[1].length };
}

function closes(line: string, fence: { char: string; length: number }): boolean {
  const match = /^ {0,3}(`{3,}|~{3,})[ \t]*$/.exec(line);
  return match !== null && match[1][0] === fence.char && match[1].length >= fence.length;
}

function isCommentOnly(block: string): boolean {
  return blockCommentDecoration(block.replace(/\n$/, '')) !== undefined;
}

function plainBlocks(text: string): string[] {
  const blocks: string[] = [];
  let start = 0;
  for (let at = text.indexOf('\n\n'); at >= 0; at = text.indexOf('\n\n', start)) {
    blocks.push(text.slice(start, at + 2));
    start = at + 2;
  }
  if (start < text.length || blocks.length === 0) blocks.push(text.slice(start));
  return blocks;
}

function fencedBlocks(text: string): string[] {
  const blocks: string[] = [];
  let current = '';
  let fence: { char: string; length: number } | undefined;
  let afterFence = false;
  const flush = () => {
    blocks.push(current);
    current = '';
  };
  for (const piece of text.match(/[^\n]*\n|[^\n]+$/g) ?? []) {
    const line = piece.replace(/\n$/, '');
    if (fence) {
      current += piece;
      if (closes(line, fence)) {
        fence = undefined;
        afterFence = true;
      }
      continue;
    }
    const opening = fenceOpening(line);
    if (opening) {
      if (current !== '' && !isCommentOnly(current)) flush();
      fence = opening;
      afterFence = false;
      current += piece;
      continue;
    }
    if (afterFence && line.trim() !== '') {
      if (current !== '') flush();
      afterFence = false;
    }
    current += piece;
    if (current.endsWith('\n\n')) flush();
  }
  if (current !== '' || blocks.length === 0) blocks.push(current);
  return blocks;
}

/** The blocks of a body: cut after blank lines, a fenced code block (blank lines and all) kept in one. */
export function paragraphBlocks(text: string): BodyBlock[] {
  const blocks = anyFence.test(text) ? fencedBlocks(text) : plainBlocks(text);
  return blocks.map((block, index) => ({ id: `paragraph-${index}`, text: block }));
}

const imageBlock = /^!\[(?:\\.|[^\\\]])*\]\(attachment:([\w-]+)(?: "((?:\\.|[^"\\])*)")?\)$/s;

function imageMatch(block: BodyBlock | string): RegExpExecArray | null {
  const text = typeof block === 'string' ? block : block.text;
  return imageBlock.exec(parseBlockDecoration(text).content.trim());
}

/** The attachment id of a block that is a single attached image (after its comment line), else undefined. */
export function imageAttachmentId(block: BodyBlock | string): string | undefined {
  return imageMatch(block)?.[1];
}

/**
 * The caption of a single attached image block ("" when it has none), else undefined. Every backslash escape
 * and character reference is undone, as the reader does: the writer escapes more than the quote and backslash
 * (a "<" or "==" in a caption, for one) and writes a line feed as a reference.
 */
export function imageCaption(block: BodyBlock | string): string | undefined {
  const match = imageMatch(block);
  if (!match) return undefined;
  return unescapeAll(match[2] ?? '');
}

/** Distinct attachment ids of all attached images in a text, in order of first appearance. */
export function referencedMarkdownImageIds(text: string): string[] {
  const ids = Array.from(text.matchAll(/!\[(?:\\.|[^\\\]])*\]\(attachment:([\w-]+)/g), (match) => match[1]);
  return [...new Set(ids)];
}
