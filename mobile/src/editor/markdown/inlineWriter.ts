import markdownIt from 'markdown-it';
import type { Mark, Node as ProseNode } from 'prosemirror-model';
import { namedHighlight } from './highlightColors';

// Marks are written outermost first in this order. Code is innermost because a code span holds no
// other syntax; the colour spans come right after links because their "==" next to an emphasis
// delimiter would stop that delimiter from opening or closing.
const writeOrder = ['link', 'textColor', 'highlight', 'em', 'strong', 'strike', 'code'];
const flanking = new Set(['em', 'strong', 'strike']);
const colorMarks = new Set(['textColor', 'highlight']);

const wordChar = /[\p{L}\p{N}_]/u;
const entityLike = /^#?[0-9A-Za-z]+;/;

function entity(char: string): string {
  return `&#${char.codePointAt(0)};`;
}

const { isWhiteSpace, isPunctCharCode, isMdAsciiPunct } = markdownIt().utils;

/** How a delimiter run sees a neighbouring character: no character counts as white space. */
function characterClass(code: number | undefined): 'space' | 'punct' | 'other' {
  if (code === undefined || isWhiteSpace(code)) return 'space';
  return isMdAsciiPunct(code) || isPunctCharCode(code) ? 'punct' : 'other';
}

function codePointBefore(text: string, end: number): string | undefined {
  if (end <= 0) return undefined;
  const low = text.charCodeAt(end - 1);
  const pair = end >= 2 && low >= 0xdc00 && low <= 0xdfff && /[\ud800-\udbff]/.test(text[end - 2]);
  return text.slice(pair ? end - 2 : end - 1, end);
}

/**
 * Emphasis delimiters open only when they are not glued between a word character and punctuation
 * ("a*(b)*"), and close only in the mirror case. Where that would happen, the word character beside the
 * delimiters is written as a character reference, which reads back as the same character.
 */
function guardOpening(out: string, before: number, after: number): string {
  // A closing run directly before merges with this one; the character before the whole run counts.
  let start = before;
  while (start > 0 && out[start - 1] === out[before]) start -= 1;
  before = start;
  const previous = codePointBefore(out, before);
  if (previous === undefined || characterClass(out.codePointAt(after)) !== 'punct') return out;
  if (characterClass(previous.codePointAt(0)) !== 'other') return out;
  return out.slice(0, before - previous.length) + entity(previous) + out.slice(before);
}

function guardClosing(written: string): string {
  const first = written.codePointAt(0);
  if (first === undefined || characterClass(first) !== 'other') return written;
  const char = String.fromCodePoint(first);
  return entity(char) + written.slice(char.length);
}

/** Backslash escapes of inline text; `=` runs, entity-like `&`, `(:` and chunk-edge `!`/`:` included. */
export function escapeInlineText(text: string): string {
  let out = '';
  for (let i = 0; i < text.length; i++) {
    const char = text[i];
    const previous = text[i - 1];
    const next = text[i + 1];
    switch (char) {
      case '`':
      case '*':
      case '\\':
      case '~':
      case '[':
      case ']':
      case '<':
      case '>':
        out += `\\${char}`;
        break;
      case '_':
        out += previous !== undefined && next !== undefined && wordChar.test(previous) && wordChar.test(next) ? '_' : '\\_';
        break;
      case '&':
        out += entityLike.test(text.slice(i + 1, i + 34)) ? '&amp;' : '&';
        break;
      case '=':
        out += previous === undefined || next === undefined || previous === '=' || next === '=' ? '\\=' : '=';
        break;
      case '(':
        out += next === ':' || next === undefined ? '\\(' : '(';
        break;
      case '!':
        out += next === undefined ? '\\!' : '!';
        break;
      case ':':
        out += previous === undefined ? '\\:' : ':';
        break;
      default:
        out += char;
    }
  }
  return out;
}

function escapeTarget(target: string): string {
  return target.replace(/[()"\\]/g, '\\$&').replace(/&(?=#?[0-9A-Za-z]+;)/g, '&amp;');
}

function titlePart(title: unknown): string {
  if (typeof title !== 'string' || title === '') return '';
  return ` "${title.replace(/["\\]/g, '\\$&').replace(/&(?=#?[0-9A-Za-z]+;)/g, '&amp;')}"`;
}

function colorName(color: string): string {
  return namedHighlight(color)?.name ?? color;
}

function opener(mark: Mark): string {
  switch (mark.type.name) {
    case 'link':
      return '[';
    case 'textColor':
      return `=={text:${mark.attrs.color}}`;
    case 'highlight':
      return `=={${colorName(String(mark.attrs.color))}}`;
    case 'em':
      return '*';
    case 'strong':
      return '**';
    case 'strike':
      return '~~';
    default:
      return '';
  }
}

function closer(mark: Mark): string {
  switch (mark.type.name) {
    case 'link':
      return `](${escapeTarget(String(mark.attrs.href))}${titlePart(mark.attrs.title)})`;
    case 'textColor':
    case 'highlight':
      return '==';
    default:
      return opener(mark);
  }
}

function codeSpan(text: string): string {
  const longest = Math.max(0, ...(text.match(/`+/g) ?? []).map((run) => run.length));
  const fence = '`'.repeat(longest + 1);
  // The reader takes one space off each side when both are there, so such text gets one more.
  const pad = text.includes('`') || (/^ .*[^ ].* $/s.test(text) && text.length > 1) ? ' ' : '';
  return `${fence}${pad}${text}${pad}${fence}`;
}

/**
 * Emphasis marks opened together are nested by how far they reach, the longest outermost, so the one
 * that ends first can close without closing the others; other marks keep their places.
 */
function byExtent(marks: Mark[], extent: (mark: Mark) => number): Mark[] {
  const emphasis = marks.filter((mark) => flanking.has(mark.type.name)).sort((a, b) => extent(b) - extent(a));
  return marks.map((mark) => (flanking.has(mark.type.name) ? (emphasis.shift() as Mark) : mark));
}

function sortedMarks(marks: readonly Mark[]): Mark[] {
  return [...marks].sort((a, b) => writeOrder.indexOf(a.type.name) - writeOrder.indexOf(b.type.name));
}

function leafText(node: ProseNode): string {
  switch (node.type.name) {
    case 'image':
      return `![${escapeInlineText(String(node.attrs.alt ?? ''))}](${escapeTarget(String(node.attrs.src))}${titlePart(node.attrs.title)})`;
    case 'annotation':
      return `[^${node.attrs.id}]`;
    case 'character':
      return `(:${node.attrs.alias})`;
    default:
      return '';
  }
}

// Markdown drops white space at the start and end of a block's lines and reads some line starts as
// block syntax; those characters are written so that they read back as text.
const paragraphLineStart: [RegExp, string][] = [
  [/^([-|])/, '\\$1'],
  [/^\+(?=\s|$)/, '\\+'],
  [/^(#{1,6})(?=\s|$)/, '\\$1'],
  [/^(\d+)([.)])(?=\s|$)/, '$1\\$2'],
];

function protectLineStart(line: string, paragraph: boolean): string {
  if (/^\s/u.test(line)) return entity(line[0]) + line.slice(1);
  if (!paragraph) return line;
  for (const [pattern, replacement] of paragraphLineStart) {
    if (pattern.test(line)) return line.replace(pattern, replacement);
  }
  return line;
}

function protectLines(written: string, paragraph: boolean): string {
  let text = written
    .split('\\\n')
    .map((line) => protectLineStart(line, paragraph))
    .join('\\\n');
  const last = text.at(-1);
  if (last !== undefined && /\s/u.test(last) && !text.endsWith('\\\n')) text = text.slice(0, -1) + entity(last);
  return text;
}

/**
 * The inline content of a textblock in the body dialect. Trailing hard breaks are not written; a heading
 * writes its line breaks as "&#10;" since a heading is a single line.
 */
export function writeInline(block: ProseNode, kind: 'paragraph' | 'heading'): string {
  const children: ProseNode[] = [];
  block.forEach((child) => children.push(child));
  let last = children.length;
  while (last > 0 && children[last - 1].type.name === 'hard_break') last -= 1;
  let out = '';
  let open: Mark[] = [];
  // Set when the last thing written closed an emphasis run right after punctuation.
  let guardNext = false;
  const emit = (text: string) => {
    // An emphasis opener right after the closing run merges with it; the guard waits for the content.
    if (guardNext && /^[*~]/.test(text)) out += text;
    else if (guardNext && text !== '') {
      out += guardClosing(text);
      guardNext = false;
    } else out += text;
  };
  const close = (keep: number) => {
    if (open.length <= keep) return;
    const lastClosed = open[keep];
    let before = out.length;
    while (open.length > keep) {
      before = out.length;
      out += closer(open.pop() as Mark);
    }
    const previous = codePointBefore(out, before);
    guardNext = flanking.has(lastClosed.type.name) && characterClass(previous?.codePointAt(0)) === 'punct';
  };
  const contentMarks = (from: number): readonly Mark[] => {
    for (let i = from; i < last; i++) if (children[i].type.name !== 'hard_break') return children[i].marks;
    return [];
  };
  // How many content nodes from `from` on carry `mark` without a gap.
  const extent = (mark: Mark, from: number): number => {
    let count = 0;
    for (let i = from; i < last; i++) {
      if (children[i].type.name === 'hard_break') continue;
      if (!mark.isInSet(children[i].marks)) break;
      count += 1;
    }
    return count;
  };
  for (let i = 0; i < last; i++) {
    const node = children[i];
    if (node.type.name === 'hard_break') {
      // Marks that do not go on after the break close before it; the others stay open across it.
      const following = contentMarks(i + 1);
      const stays = open.findIndex((mark) => !mark.isInSet(following));
      if (stays >= 0) close(stays);
      emit(kind === 'heading' ? '&#10;' : '\\\n');
      continue;
    }
    const marks = sortedMarks(node.marks).filter((mark) => mark.type.name !== 'code');
    let keep = 0;
    while (keep < open.length && open[keep].isInSet(marks)) keep += 1;
    let opening = marks.filter((mark) => !mark.isInSet(open.slice(0, keep)));
    // A colour span can only begin directly inside another one that begins at the same place.
    const colorAt = open.findIndex((mark) => colorMarks.has(mark.type.name));
    if (colorAt >= 0 && colorAt < keep && opening.some((mark) => colorMarks.has(mark.type.name))) {
      keep = colorAt;
      opening = marks.filter((mark) => !mark.isInSet(open.slice(0, keep)));
    }
    close(keep);
    opening = byExtent(opening, (mark) => extent(mark, i));
    let text = node.isText ? (node.text ?? '') : '';
    // White space at the edges of emphasised text goes outside the emphasis delimiters only.
    const emphasis = opening.filter((mark) => flanking.has(mark.type.name));
    for (const mark of opening) if (!flanking.has(mark.type.name)) emit(opener(mark));
    if (node.isText && emphasis.length > 0) {
      const lead = /^\s*/u.exec(text)?.[0] ?? '';
      emit(escapeInlineText(lead));
      text = text.slice(lead.length);
    }
    const openedAt = out.length;
    for (const mark of emphasis) emit(opener(mark));
    open = [...open, ...opening.filter((mark) => !flanking.has(mark.type.name)), ...emphasis];
    const guardOpen = () => {
      if (emphasis.length > 0) out = guardOpening(out, openedAt, openedAt + opener(emphasis[0]).length);
    };
    if (!node.isText) {
      emit(leafText(node));
      guardOpen();
      continue;
    }
    const following = contentMarks(i + 1);
    let closingEmphasis = open.length;
    while (closingEmphasis > 0 && flanking.has(open[closingEmphasis - 1].type.name) && !open[closingEmphasis - 1].isInSet(following)) {
      closingEmphasis -= 1;
    }
    let trail = '';
    if (closingEmphasis < open.length) {
      trail = /\s*$/u.exec(text)?.[0] ?? '';
      text = text.slice(0, text.length - trail.length);
    }
    emit(node.marks.some((mark) => mark.type.name === 'code') ? codeSpan(text) : escapeInlineText(text));
    guardOpen();
    if (trail !== '') {
      close(closingEmphasis);
      emit(escapeInlineText(trail));
    }
  }
  close(0);
  if (kind === 'heading') {
    out = out.replace(/(^|[ \t])#(#*)$/, '$1\\#$2');
  }
  return protectLines(out, kind === 'paragraph');
}
