import markdownIt, { type MarkdownIt, type StateCore, type StateInline, type Token } from 'markdown-it';
import { highlightBackground, highlightColors } from './highlightColors';

/** A "==" span found in inline text: content range, end, and the colour it names. */
export interface ColorSpan {
  contentStart: number;
  contentEnd: number;
  end: number;
  kind: 'highlight' | 'textColor';
  color: string;
}

/** Task state a list item's opening token carries in `meta.task` once the task rule has seen it. */
export type TaskState = 'checked' | 'unchecked';

const namedBrace = new RegExp(`^\\{(${highlightColors.map((entry) => entry.name).join('|')})\\}`);
const hexBrace = /^\{(text:)?(#[0-9a-fA-F]{6})\}/;

/** End of the code span whose opening backtick run starts at `at`, or -1 when the run is not closed. */
function codeSpanEnd(src: string, at: number, max: number): number {
  let run = 1;
  while (src[at + run] === '`') run += 1;
  for (let i = src.indexOf('`', at + run); i >= 0 && i < max; i = src.indexOf('`', i + 1)) {
    let length = 1;
    while (src[i + length] === '`') length += 1;
    if (length === run) return i + length <= max ? i + length : -1;
    i += length - 1;
  }
  return -1;
}

const mentionAt = /\(:[^:)\n]+\)/y;

/**
 * Index of the next "==" at or after `from` that is not escaped by a backslash and does not stand inside a code
 * span or a character mention (code binds tighter, and a mention's name is taken as written, so highlighted code
 * and names may hold "=="), or -1.
 */
function closingDelimiter(src: string, from: number, max: number): number {
  for (let i = from; i + 1 < max; ) {
    const code = src.charCodeAt(i);
    if (code === 0x5c) {
      i += 2;
    } else if (code === 0x60) {
      const end = codeSpanEnd(src, i, max);
      if (end >= 0) i = end;
      else while (src.charCodeAt(i) === 0x60) i += 1;
    } else if (code === 0x28 && src.charCodeAt(i + 1) === 0x3a) {
      mentionAt.lastIndex = i;
      const mention = mentionAt.exec(src);
      i = mention && i + mention[0].length <= max ? i + mention[0].length : i + 1;
    } else if (code === 0x3d && src.charCodeAt(i + 1) === 0x3d) {
      return i;
    } else {
      i += 1;
    }
  }
  return -1;
}

function brace(src: string, start: number, end: number): { length: number; kind: ColorSpan['kind']; color: string } {
  const head = src.slice(start, Math.min(end, start + 16));
  const hex = hexBrace.exec(head);
  if (hex) return { length: hex[0].length, kind: hex[1] ? 'textColor' : 'highlight', color: hex[2] };
  const named = namedBrace.exec(head);
  if (named) return { length: named[0].length, kind: 'highlight', color: highlightBackground(named[1], false) };
  return { length: 0, kind: 'highlight', color: highlightColors[0].light };
}

/**
 * The "==" span at `pos`: the next unescaped "==" closes it. One span may directly start the content of
 * another ("=={text:#c}=={yellow}x===="): the outer then closes at the first "==" after the inner span,
 * which is how text with both a colour and a highlight is written.
 */
export function colorSpanAt(src: string, pos: number, max: number): ColorSpan | undefined {
  if (src.charCodeAt(pos) !== 61 || src.charCodeAt(pos + 1) !== 61) return undefined;
  const close = closingDelimiter(src, pos + 2, max);
  const braceEnd = close < 0 ? max : close;
  const head = brace(src, pos + 2, braceEnd);
  const contentStart = pos + 2 + head.length;
  if (src.startsWith('==', contentStart)) {
    const inner = colorSpanAt(src, contentStart, max);
    const outerClose = inner ? closingDelimiter(src, inner.end, max) : -1;
    if (inner && outerClose >= 0) {
      return { contentStart, contentEnd: outerClose, end: outerClose + 2, kind: head.kind, color: head.color };
    }
  }
  if (close < 0 || close === pos + 2) return undefined;
  return { contentStart, contentEnd: close, end: close + 2, kind: head.kind, color: head.color };
}

function colorSpanRule(state: StateInline, silent: boolean): boolean {
  const span = colorSpanAt(state.src, state.pos, state.posMax);
  if (!span) return false;
  if (!silent) {
    const name = span.kind === 'textColor' ? 'text_color' : 'highlight';
    const open = state.push(`${name}_open`, span.kind === 'textColor' ? 'span' : 'mark', 1);
    open.meta = { color: span.color };
    open.attrSet('style', `${span.kind === 'textColor' ? 'color' : 'background-color'}:${span.color}`);
    open.markup = '==';
    const max = state.posMax;
    state.pos = span.contentStart;
    state.posMax = span.contentEnd;
    state.md.inline.tokenize(state);
    state.posMax = max;
    state.push(`${name}_close`, span.kind === 'textColor' ? 'span' : 'mark', -1).markup = '==';
  }
  state.pos = span.end;
  return true;
}

const taskMarker = /^\[([ xX])\](\s+|$)/;

/**
 * The task state of a list item whose first paragraph has the inline tokens `children`, or undefined: its first
 * inline text (not an escape) begins with "[ ]", "[x]" or "[X]" and white space (or ends there). The marker
 * becomes a check glyph for display.
 */
export function taskOf(children: Token[]): TaskState | undefined {
  const first = children[0];
  if (!first || first.type !== 'text') return undefined;
  const match = taskMarker.exec(first.content);
  if (!match) return undefined;
  // A marker with nothing after it (an empty task) counts when a line break or the end follows.
  if (match[2] === '' && children[1] && !/^(soft|hard)break$/.test(children[1].type)) return undefined;
  const checked = match[1] !== ' ';
  first.content = (checked ? '☑ ' : '☐ ') + first.content.slice(match[0].length);
  return checked ? 'checked' : 'unchecked';
}

/** Finds task items after inline parsing and records their state on the item's opening token. */
function taskRule(state: StateCore): void {
  const tokens = state.tokens;
  for (let i = 0; i + 2 < tokens.length; i++) {
    if (tokens[i].type !== 'list_item_open' || tokens[i + 1].type !== 'paragraph_open') continue;
    const task = taskOf(tokens[i + 2].children ?? []);
    if (task) tokens[i].meta = { ...(tokens[i].meta as object | null), task };
  }
}

function renderOpen(tokens: Token[], index: number): string {
  const token = tokens[index];
  return `<${token.tag} style="${token.attrGet('style') ?? ''}">`;
}

/** Installs the highlight, text-colour and task rules of the body dialect on a parser. */
export function writingMarkdownExtensions(parser: MarkdownIt): MarkdownIt {
  parser.inline.ruler.before('emphasis', 'tavrin_color_span', colorSpanRule);
  parser.core.ruler.after('inline', 'tavrin_task', taskRule);
  parser.renderer.rules.highlight_open = renderOpen;
  parser.renderer.rules.text_color_open = renderOpen;
  parser.renderer.rules.highlight_close = () => '</mark>';
  parser.renderer.rules.text_color_close = () => '</span>';
  return parser;
}

/** A CommonMark parser with tables and strike-through, raw HTML off, and the dialect's rules. */
export function dialectParser(): MarkdownIt {
  return writingMarkdownExtensions(markdownIt('default', { html: false, linkify: false, typographer: false }));
}
