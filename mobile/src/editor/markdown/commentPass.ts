import { type BlockDecoration, BLOCK_COMMENT_START, blockCommentDecoration } from './blockComments';
import { closesFence, fenceOf, maskCode } from './codeMask';
import { TABLE_COMMENT_START, parseMarkdownTable, type TableAlignment, type TableMerge } from './tables';

/** What the comment lines of a body said, by the line (of the returned text) that they belong to. */
export interface CommentPassResult {
  text: string;
  decorations: Map<number, BlockDecoration[]>;
  tables: Map<number, { merges: TableMerge[]; alignments: TableAlignment[] }>;
}

// Table lines inside a quote or a list item carry the container's prefix; the table text starts at "|".
function tableLinesAfter(lines: readonly string[], index: number): string[] {
  const table: string[] = [];
  for (let i = index + 1; i < lines.length && lines[i].includes('|'); i++) table.push(lines[i].replace(/^[ \t>]*/, ''));
  return table;
}

/**
 * Takes the block and table comment lines out of a body, outside fenced code. A comment line after a blank
 * line (or first) becomes a blank line; one directly after another line is removed, so a comment inside a
 * quote or a tight list does not end it. Consecutive block comments form a run that the reader hands out
 * to the blocks opening on the next line, outermost first.
 */
export function commentPass(body: string): CommentPassResult {
  const lines = body.split('\n');
  const out: string[] = [];
  const decorations = new Map<number, BlockDecoration[]>();
  const tables = new Map<number, { merges: TableMerge[]; alignments: TableAlignment[] }>();
  let pending: BlockDecoration[] = [];
  let inRun = false;
  let fence: { char: string; length: number } | undefined;
  const drop = () => {
    if (out.length > 0 && out[out.length - 1].trim() !== '') return;
    out.push('');
  };
  lines.forEach((line, index) => {
    if (fence) {
      if (closesFence(line, fence)) fence = undefined;
      out.push(line);
      return;
    }
    if (line.startsWith(BLOCK_COMMENT_START) && line.endsWith(' -->')) {
      const decoration = blockCommentDecoration(line);
      if (decoration) {
        pending = inRun ? [...pending, decoration] : [decoration];
        inRun = true;
        drop();
        return;
      }
    } else if (line.startsWith(TABLE_COMMENT_START) && line.endsWith(' -->')) {
      const table = parseMarkdownTable([line, ...tableLinesAfter(lines, index)].join('\n'));
      if (table) {
        drop();
        tables.set(out.length, { merges: table.merges, alignments: table.alignments });
        inRun = false;
        return;
      }
    }
    inRun = false;
    if (line.trim() === '') {
      out.push(line);
      return;
    }
    if (pending.length > 0) decorations.set(out.length, pending);
    pending = [];
    fence = fenceOf(line);
    out.push(line);
  });
  return { text: out.join('\n'), decorations, tables };
}

const htmlStart = /(?<!\\)<(?:[A-Za-z]|\/[A-Za-z]|!)/;

/** True when the body, outside code, holds something that starts an HTML tag or comment. */
export function holdsHtml(body: string): boolean {
  return htmlStart.test(maskCode(body));
}
