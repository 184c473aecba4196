import type { Env, MarkdownIt, StateBlock, StateInline, Token } from 'markdown-it';
import type { BlockDecoration } from './blockComments';
import { blockCommentDecoration } from './blockComments';
import { commentPass } from './commentPass';
import { dialectParser } from './dialect';
import { usePlainTokens } from './readerTokens';
import { tableCellContent, type TableAlignment, type TableMerge } from './tables';

/** Table metadata read from a table's comment line. */
export interface TableMetadata {
  merges: TableMerge[];
  alignments: TableAlignment[];
}

/** What the comment pass found, by line of the parsed text; the parser hands it to the tokens in `meta`. */
export interface ReaderEnv {
  decorations: Map<number, BlockDecoration[]>;
  tables: Map<number, TableMetadata>;
  [key: string | symbol]: unknown;
}

/** What the reader's parser leaves in a block token's `meta`. */
export interface BlockMeta {
  decoration?: BlockDecoration;
  table?: TableMetadata;
}

const referencePattern = /^\[\^([\p{L}\p{N}_-]+)\]/u;
const mentionPattern = /^\(:([^:)\n]+)\)/;

// The parser's own text rule, also stopping at "(" so that a mention glued to a word is seen.
function isTerminator(code: number): boolean {
  switch (code) {
    case 0x0a: case 0x21: case 0x23: case 0x24: case 0x25: case 0x26: case 0x28: case 0x2a: case 0x2b: case 0x2d:
    case 0x3a: case 0x3c: case 0x3d: case 0x3e: case 0x40: case 0x5b: case 0x5c: case 0x5d: case 0x5e: case 0x5f:
    case 0x60: case 0x7b: case 0x7d: case 0x7e:
      return true;
    default:
      return false;
  }
}

function textRule(state: StateInline, silent: boolean): boolean {
  let pos = state.pos;
  while (pos < state.posMax && !isTerminator(state.src.charCodeAt(pos))) pos += 1;
  if (pos === state.pos) return false;
  if (!silent) state.pending += state.src.slice(state.pos, pos);
  state.pos = pos;
  return true;
}

/**
 * Annotation references "[^id]" and character mentions "(:alias)", wherever they stand in inline text. While a
 * link's text is being measured (silent mode) a reference counts as a plain bracket pair: its "[" is passed as
 * one character, as text would be. The link rule takes any longer token that begins with "[" for a nested link
 * and gives up the link, and a reference followed by "(" would otherwise be measured as such a link.
 */
function referenceRule(state: StateInline, silent: boolean): boolean {
  const first = state.src.charCodeAt(state.pos);
  if (first !== 0x5b && first !== 0x28) return false;
  const head = state.src.slice(state.pos, Math.min(state.posMax, state.pos + 256));
  const reference = first === 0x5b ? referencePattern.exec(head) : null;
  if (reference && silent) {
    state.pos += 1;
    return true;
  }
  if (first === 0x5b && silent) return false;
  const mention = first === 0x28 ? mentionPattern.exec(head) : null;
  const match = reference ?? mention;
  if (!match) return false;
  if (!silent) {
    const token = state.push(reference ? 'annotation_ref' : 'character_ref', '', 0);
    token.meta = reference ? { id: match[1] } : { alias: match[1] };
  }
  state.pos += match[0].length;
  return true;
}

// ASCII punctuation, which a backslash escapes; "~" aside (see `escapeRule`).
const joinedEscapes = new Set(Array.from('!"#$%&\'()*+,-./:;<=>?@[\\]^_`{|}', (char) => char.charCodeAt(0)));

/**
 * An escaped punctuation character joins the text around it instead of standing as a token of its own: the
 * writer escapes every "_" and "*" in text, so most text pieces would otherwise be cut in three. The first
 * characters of inline content keep the parser's own escape token, which a task marker must not hold, and so
 * does "~": the strike-through rule moves a text token of a lone "~" that stands before a closing "~~".
 */
function escapeRule(state: StateInline, silent: boolean): boolean {
  const pos = state.pos;
  if (pos < 4 || pos + 1 >= state.posMax || state.src.charCodeAt(pos) !== 0x5c) return false;
  const code = state.src.charCodeAt(pos + 1);
  if (!joinedEscapes.has(code)) return false;
  if (!silent) state.pending += state.src[pos + 1];
  state.pos = pos + 2;
  return true;
}

const leafTokens = new Set(['image', 'annotation_ref', 'character_ref']);
const textTokens = new Set(['text', 'text_special']);

function isSpaceAt(src: string, at: number): boolean {
  return /\s/u.test(src[at] ?? '');
}

/**
 * Code read as inline text: "` " + text and leaves + " `", with exactly one space inside each single backtick
 * and no backtick in between, is read as code-marked text and leaves between "code_leaf_open" and
 * "code_leaf_close". The writer uses it for code-marked images, references and mentions, inside table cells
 * for code holding "&#10;" (which the cell would otherwise turn into a line break), and inside a link's text
 * for code holding "]:" (which, at the start of a paragraph, would make the link a reference definition), with
 * its "]" escaped; elsewhere it must hold a leaf. Plain code is never written this way (no space goes inside the
 * backticks of text that neither begins nor ends with one), so every other such span stays an ordinary code span.
 */
function codeLeafRule(state: StateInline, silent: boolean): boolean {
  const src = state.src;
  const start = state.pos;
  if (silent || src.charCodeAt(start) !== 0x60 || src.charCodeAt(start + 1) !== 0x20) return false;
  const close = src.indexOf('`', start + 2);
  if (close < 0 || close >= state.posMax || src.charCodeAt(close + 1) === 0x60 || src.charCodeAt(close - 1) !== 0x20) return false;
  const innerStart = start + 2;
  const innerEnd = close - 1;
  if (innerEnd <= innerStart || isSpaceAt(src, innerStart) || isSpaceAt(src, innerEnd - 1)) return false;
  if (state.pending) state.pushPending();
  const tokensBefore = state.tokens.length;
  const metaBefore = state.tokens_meta.length;
  const levelBefore = state.level;
  const posMax = state.posMax;
  state.push('code_leaf_open', 'code', 1);
  state.pos = innerStart;
  state.posMax = innerEnd;
  state.md.inline.tokenize(state);
  state.posMax = posMax;
  const reached = state.pos;
  state.push('code_leaf_close', 'code', -1);
  const inner = state.tokens.slice(tokensBefore + 1, state.tokens.length - 1);
  const leaves = (state.env as { inCell?: boolean }).inCell === true || inner.some((token) => leafTokens.has(token.type)) ||
    (state.linkLevel > 0 && src.slice(innerStart, innerEnd).includes('\\]'));
  if (reached !== innerEnd || !leaves || !inner.every((token) => leafTokens.has(token.type) || textTokens.has(token.type))) {
    state.tokens.length = tokensBefore;
    state.tokens_meta.length = metaBefore;
    state.level = levelBefore;
    state.pending = '';
    state.pos = start;
    return false;
  }
  state.pos = close + 1;
  return true;
}

const decorated = new Set([
  'paragraph_open',
  'heading_open',
  'blockquote_open',
  'bullet_list_open',
  'ordered_list_open',
  'list_item_open',
  'fence',
  'code_block',
  'hr',
]);
const listOpen = new Set(['bullet_list_open', 'ordered_list_open']);

/** The decoration of a paragraph whose whole text is one block comment (an empty paragraph), else undefined. */
export function commentParagraph(inline: Token | undefined): BlockDecoration | undefined {
  if (inline?.type !== 'inline' || !inline.content.startsWith('<!-- tavrin:block')) return undefined;
  return blockCommentDecoration(inline.content);
}

/**
 * Hands the comment pass's findings to the block tokens: each run of decorations goes, in order, to the blocks
 * that open on its line (a single decoration to all of them but lists); table metadata to the table on its line.
 */
function handOut(tokens: Token[], env: ReaderEnv): void {
  const perLine = new Map<number, number>();
  tokens.forEach((token, index) => {
    const line = token.map?.[0];
    if (line === undefined) return;
    if (token.type === 'table_open') {
      const table = env.tables.get(line);
      if (table) token.meta = { ...(token.meta as BlockMeta | null), table };
      return;
    }
    const run = env.decorations.get(line);
    if (!run || !decorated.has(token.type)) return;
    if (token.type === 'paragraph_open' && commentParagraph(tokens[index + 1])) return;
    const position = perLine.get(line) ?? 0;
    perLine.set(line, position + 1);
    if (run.length === 1 && listOpen.has(token.type)) return;
    token.meta = { ...(token.meta as BlockMeta | null), decoration: run[Math.min(position, run.length - 1)] };
  });
}

// A cell's text is a body of its own: its "&#10;" are line feeds, its comment lines decorate its blocks, and
// it is read into blocks. They are parsed here, in order, and left on the cell's inline token (`meta.cell`,
// see `cellBlocks`). Reference definitions in cells go to `cellEnv`: they count after the body's own.
function expandCells(tokens: Token[], md: MarkdownIt, cellEnv: Env, state: StateBlock): void {
  let inCell = false;
  for (const token of tokens) {
    if (token.type === 'th_open' || token.type === 'td_open') inCell = true;
    if (token.type === 'th_close' || token.type === 'td_close') inCell = false;
    if (!(inCell && token.type === 'inline')) continue;
    const pass = commentPass(tableCellContent(token.content));
    let inner: Token[] = [];
    md.block.parse(pass.text, md, cellEnv, inner);
    handOut(inner, { decorations: pass.decorations, tables: pass.tables });
    if (inner.length === 0) {
      const inline = new state.Token('inline', '', 0);
      inline.children = [];
      inner = [new state.Token('paragraph_open', 'p', 1), inline, new state.Token('paragraph_close', 'p', -1)];
    }
    expandCells(inner, md, cellEnv, state);
    for (const child of inner) {
      child.level += token.level;
      child.map = null;
      if (child.type === 'inline') child.meta = { ...(child.meta as object | null), inCell: true };
    }
    token.meta = { ...(token.meta as object | null), cell: inner };
  }
}

/** The block tokens of a table cell's text, when `inline` is a cell's inline token; else undefined. */
export function cellBlocks(inline: Token): Token[] | undefined {
  return (inline.meta as { cell?: Token[] } | null)?.cell;
}

/**
 * Parses a body (after the comment pass) into block tokens and hands them to `read` one top-level block at a
 * time, with their decorations, table metadata and cell bodies in place, so that a long body's block tokens
 * are never all held. Inline content is left unparsed: reference definitions anywhere in the body (the body's
 * own first, then those in cells) are in `env` only once this returns.
 */
export function readBlocks(md: MarkdownIt, text: string, env: ReaderEnv, read: (tokens: Token[]) => void): void {
  const src = text.includes('\0') ? text.replace(/\0/g, '\uFFFD') : text;
  if (src === '') return;
  const cellEnv: Env = {};
  const state = new md.block.State(src, md, env, []);
  const hand = (tokens: Token[]) => {
    handOut(tokens, env);
    expandCells(tokens, md, cellEnv, state);
    read(tokens);
  };
  const skipEmptyLines = state.skipEmptyLines;
  // The block loop looks for the next line to read before each block; at the top level, the blocks before it
  // are complete (a list marks its paragraphs tight only once it has ended).
  state.skipEmptyLines = function (this: StateBlock, from: number): number {
    if (this.level === 0 && this.tokens.length > 0) {
      hand(this.tokens);
      this.tokens = [];
    }
    return skipEmptyLines.call(this, from);
  };
  md.block.tokenize(state, state.line, state.lineMax);
  if (state.tokens.length > 0) hand(state.tokens);
  if (cellEnv.references) {
    const references = ((env as Env).references ??= {});
    for (const [label, target] of Object.entries(cellEnv.references)) references[label] ??= target;
  }
}

/**
 * The inline tokens of a textblock's text, telling the inline rules (through the environment) when they read
 * a cell's text. Escapes read as text: joined into it, or as "text_special" tokens.
 */
export function inlineTokens(md: MarkdownIt, text: string, inCell: boolean, env: ReaderEnv): Token[] {
  const children: Token[] = [];
  md.inline.parse(text, md, inCell ? Object.assign(Object.create(env) as ReaderEnv, { inCell: true }) : env, children);
  return children;
}

/**
 * The parser the body reader uses: the dialect plus references, mentions and code leaves; targets kept as
 * written. `readBlocks` parses a body's blocks with it and `inlineTokens` their inline content.
 */
export function readerParser(): MarkdownIt {
  const md = dialectParser();
  md.normalizeLink = (url: string) => url;
  md.normalizeLinkText = (text: string) => text;
  md.validateLink = () => true;
  usePlainTokens(md);
  md.inline.ruler.at('text', textRule);
  md.inline.ruler.before('escape', 'tavrin_escape', escapeRule);
  md.inline.ruler.before('strikethrough', 'tavrin_reference', referenceRule);
  md.inline.ruler.before('backticks', 'tavrin_code_leaf', codeLeafRule);
  return md;
}
