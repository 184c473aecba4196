import type { MarkdownIt, StateCore, StateInline, Token } from 'markdown-it';
import { dialectParser } from './dialect';
import { tableCellContent } from './tables';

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

/** Annotation references "[^id]" and character mentions "(:alias)", wherever they stand in inline text. */
function referenceRule(state: StateInline, silent: boolean): boolean {
  const first = state.src.charCodeAt(state.pos);
  if (first !== 0x5b && first !== 0x28) return false;
  const head = state.src.slice(state.pos, Math.min(state.posMax, state.pos + 256));
  const reference = first === 0x5b ? referencePattern.exec(head) : null;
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

// A cell's text is a body of its own: its "&#10;" are line feeds, and it is read into blocks.
function expandCells(tokens: Token[], md: MarkdownIt, env: StateCore['env'], state: StateCore): Token[] {
  const out: Token[] = [];
  let inCell = false;
  for (const token of tokens) {
    if (token.type === 'th_open' || token.type === 'td_open') inCell = true;
    if (token.type === 'th_close' || token.type === 'td_close') inCell = false;
    if (!(inCell && token.type === 'inline')) {
      out.push(token);
      continue;
    }
    let inner: Token[] = [];
    md.block.parse(tableCellContent(token.content), md, env, inner);
    if (inner.length === 0) {
      const inline = new state.Token('inline', '', 0);
      inline.children = [];
      inner = [new state.Token('paragraph_open', 'p', 1), inline, new state.Token('paragraph_close', 'p', -1)];
    }
    for (const child of expandCells(inner, md, env, state)) {
      child.level += token.level;
      child.map = null;
      out.push(child);
    }
  }
  return out;
}

function cellRule(state: StateCore): void {
  state.tokens = expandCells(state.tokens, state.md, state.env, state);
}

/** The parser the body reader uses: the dialect plus references, mentions and cell bodies; targets kept as written. */
export function readerParser(): MarkdownIt {
  const md = dialectParser();
  md.normalizeLink = (url: string) => url;
  md.normalizeLinkText = (text: string) => text;
  md.validateLink = () => true;
  md.inline.ruler.at('text', textRule);
  md.inline.ruler.before('strikethrough', 'tavrin_reference', referenceRule);
  md.core.ruler.after('block', 'tavrin_cells', cellRule);
  return md;
}
