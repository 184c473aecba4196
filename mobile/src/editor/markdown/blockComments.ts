import { type ProseAlignment, type ProseBlockColor, isProseAlignment, isProseBlockColor } from '@/editor/prose/rules';

/** The decoration a block comment carries; `alignment` is present only when the comment named one. */
export interface BlockDecoration {
  color: ProseBlockColor;
  bookmarked: boolean;
  alignment?: ProseAlignment;
}

/** The decoration of a block without a comment. */
export const defaultDecoration: BlockDecoration = { color: 'default', bookmarked: false };

/** Opening of every block comment line. */
export const BLOCK_COMMENT_START = '<!-- tavrin:block';

const commentLine =
  /^<!-- tavrin:block(?: color=(default|primary|highlight|green|red))?(?: (checked|bookmarked))?(?: align=(left|center|right|justify))? -->$/;

/** The decoration of one comment line, or undefined when the line does not follow the grammar exactly. */
export function blockCommentDecoration(line: string): BlockDecoration | undefined {
  const match = commentLine.exec(line);
  if (!match) return undefined;
  const color = match[1] === 'highlight' ? 'primary' : ((match[1] ?? 'default') as ProseBlockColor);
  const decoration: BlockDecoration = { color, bookmarked: match[2] !== undefined };
  if (match[3] !== undefined) decoration.alignment = match[3] as ProseAlignment;
  return decoration;
}

/** Splits a leading comment line (with its line feed) off `text`; without one, the text and the default. */
export function parseBlockDecoration(text: string): { content: string; decoration: BlockDecoration } {
  const end = text.indexOf('\n');
  if (end >= 0) {
    const decoration = blockCommentDecoration(text.slice(0, end));
    if (decoration) return { content: text.slice(end + 1), decoration };
  }
  return { content: text, decoration: { ...defaultDecoration } };
}

/** True when the decoration writes no comment: default colour, not bookmarked, left or no alignment. */
export function isDefaultDecoration(decoration: { color?: unknown; bookmarked?: unknown; alignment?: unknown }): boolean {
  const alignment = decoration.alignment ?? 'left';
  return (decoration.color ?? 'default') === 'default' && decoration.bookmarked !== true && alignment === 'left';
}

/**
 * The decoration of a block's attributes as a comment can hold it: a colour or alignment outside the four the
 * comment knows (which the editor never sets) counts as the default, so the comment always reads back.
 */
export function writtenDecoration(attrs: { color?: unknown; bookmarked?: unknown; alignment?: unknown }): BlockDecoration {
  const decoration: BlockDecoration = {
    color: isProseBlockColor(attrs.color) ? attrs.color : 'default',
    bookmarked: attrs.bookmarked === true,
  };
  if (isProseAlignment(attrs.alignment)) decoration.alignment = attrs.alignment;
  return decoration;
}

/** The comment line of a decoration (always a line, also for the default one). */
export function blockComment(decoration: { color?: unknown; bookmarked?: unknown; alignment?: unknown }): string {
  let line = BLOCK_COMMENT_START;
  if (typeof decoration.color === 'string' && decoration.color !== 'default') line += ` color=${decoration.color}`;
  if (decoration.bookmarked === true) line += ' bookmarked';
  if (typeof decoration.alignment === 'string' && decoration.alignment !== 'left') line += ` align=${decoration.alignment}`;
  return `${line} -->`;
}

/** `content` with its leading comment replaced by the comment of `decoration` (none for the default). */
export function applyBlockDecoration(content: string, decoration: BlockDecoration): string {
  const bare = parseBlockDecoration(content).content;
  return isDefaultDecoration(decoration) ? bare : `${blockComment(decoration)}\n${bare}`;
}
