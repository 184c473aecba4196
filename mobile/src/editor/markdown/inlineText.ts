import markdownIt from 'markdown-it';

const { isWhiteSpace, isPunctCharCode, isMdAsciiPunct } = markdownIt().utils;

/** How an emphasis delimiter run sees a neighbouring character; no character at all counts as white space. */
export type CharClass = 'space' | 'punct' | 'other';

/** The class the parser gives the character with code point `code` when it decides whether a run opens or closes. */
export function charClass(code: number | undefined): CharClass {
  if (code === undefined) return 'space';
  // The parser's own test builds a string and runs two Unicode regular expressions; every run boundary asks,
  // so answers are kept.
  let known = classes.get(code);
  if (known === undefined) {
    known = isWhiteSpace(code) ? 'space' : isMdAsciiPunct(code) || isPunctCharCode(code) ? 'punct' : 'other';
    if (classes.size < 4096) classes.set(code, known);
  }
  return known;
}

const classes = new Map<number, CharClass>();

/** True for the white space that the parser does not let an emphasis delimiter stand next to on its inner side. */
export function isFlankingSpace(code: number): boolean {
  return isWhiteSpace(code);
}

/** A numeric character reference for the code point `code`: reads back as that character and counts as punctuation. */
export function entity(code: number): string {
  return `&#${code};`;
}

/** The code point that ends at `end` (a surrogate pair is one code point), or undefined at the start. */
export function codePointBefore(text: string, end: number): number | undefined {
  if (end <= 0) return undefined;
  const low = text.charCodeAt(end - 1);
  if (end >= 2 && low >= 0xdc00 && low <= 0xdfff) {
    const high = text.charCodeAt(end - 2);
    if (high >= 0xd800 && high <= 0xdbff) return text.codePointAt(end - 2);
  }
  return low;
}

/** Where the text is written: inside the code-with-leaves form backticks become references, in a cell line feeds do. */
export interface TextPlace {
  codeLeaf?: boolean;
  inCell?: boolean;
}

/** The reference that stands for a line feed: a cell turns its own "&#10;" into line breaks, so cells use another form. */
export function lineFeedEntity(place: TextPlace): string {
  return place.inCell ? '&#xA;' : '&#10;';
}

const entityLike = /^#?[0-9A-Za-z]+;/;

function controlEntity(code: number, place: TextPlace): string | undefined {
  if (code === 0x0a) return lineFeedEntity(place);
  if (code < 0x20 || code === 0x7f) return entity(code);
  return undefined;
}

/**
 * Backslash escapes of one piece of inline text (a "chunk": the text between two other inline things), so that
 * it reads back as written: every emphasis, code, link, HTML and escape character, every underscore (also
 * between letters), "&" that would start a reference, "=" that could form "==" with a neighbour, "(" that could
 * start a mention, "!" that could start an image and ":" that could end a reference or a definition label.
 * `linkStart` escapes a leading "^", which would otherwise turn the link text into an annotation reference.
 */
export function escapeInlineText(text: string, place: TextPlace = {}, linkStart = false): string {
  const last = text.length - 1;
  // Most text has none of the characters that may need an escape and is taken as it is. The scan makes no
  // match objects, and the escaped text is the unchanged stretches with each escape between them.
  let out = '';
  let from = 0;
  for (let i = 0; i <= last; i++) {
    const code = text.charCodeAt(i);
    if (code >= 0x80 || mayEscape[code] === 0) continue;
    const escape = escapeAt(text, i, last, place, linkStart);
    if (escape === undefined) continue;
    out += from === i ? escape : text.slice(from, i) + escape;
    from = i + 1;
  }
  if (from === 0) return text;
  return from > last ? out : out + text.slice(from);
}

// The characters escapeAt may replace, by code unit.
const mayEscape = new Uint8Array(0x80);
for (const char of '`*\\~[]_<>&=(!:^\u007f') mayEscape[char.charCodeAt(0)] = 1;
mayEscape.fill(1, 0, 0x20);

/** The escape of the character at `i`, or undefined when it is written as it is. */
function escapeAt(text: string, i: number, last: number, place: TextPlace, linkStart: boolean): string | undefined {
  const char = text[i];
  switch (char) {
    case '`':
      return place.codeLeaf ? '&#96;' : '\\`';
    case '*':
    case '\\':
    case '~':
    case '[':
    case ']':
    case '_':
    case '<':
    case '>':
      return `\\${char}`;
    case '&':
      return entityLike.test(text.slice(i + 1, i + 34)) ? '&amp;' : undefined;
    case '=':
      return i === 0 || i === last || text[i - 1] === '=' || text[i + 1] === '=' ? '\\=' : undefined;
    case '(':
      return i === last || text[i + 1] === ':' ? '\\(' : undefined;
    case '!':
      return i === last ? '\\!' : undefined;
    case ':':
      return i === 0 ? '\\:' : undefined;
    case '^':
      return i === 0 && linkStart ? '\\^' : undefined;
    default: {
      const code = char.charCodeAt(0);
      return code < 0x20 || code === 0x7f ? controlEntity(code, place) : undefined;
    }
  }
}

/**
 * Escapes of a link target, image source or title. Besides what the syntax itself needs, it keeps "<" from
 * looking like HTML, "==" from closing a colour span, "[" and "]" from looking like references, backticks
 * from pairing with code, and control characters and line feeds (which the syntax cannot hold) as references.
 */
function escapeAttribute(value: string, place: TextPlace, quote: boolean): string {
  let out = '';
  for (let i = 0; i < value.length; i++) {
    const char = value[i];
    const code = char.charCodeAt(0);
    if (char === '\\' || char === '<' || char === '[' || char === ']' || (quote ? char === '"' : char === '(' || char === ')')) {
      out += `\\${char}`;
    } else if (char === '`') {
      out += place.codeLeaf ? '&#96;' : '\\`';
    } else if (char === '=' && (value[i - 1] === '=' || value[i + 1] === '=')) {
      out += '\\=';
    } else if (char === '&') {
      out += entityLike.test(value.slice(i + 1, i + 34)) ? '&amp;' : '&';
    } else if (code < 0x20 || code === 0x7f || (code === 0x20 && !quote)) {
      out += code === 0x0a ? lineFeedEntity(place) : entity(code);
    } else {
      out += char;
    }
  }
  return out;
}

/** A link target or image source as written between the parentheses. */
export function escapeDestination(target: string, place: TextPlace = {}): string {
  return escapeAttribute(target, place, false);
}

/** The title part of a link or image: a space and the quoted title, or nothing when there is no title. */
export function titlePart(title: unknown, place: TextPlace = {}): string {
  if (typeof title !== 'string' || title === '') return '';
  return ` "${escapeAttribute(title, place, true)}"`;
}

/** A code span: one more backtick than the longest run in the text, and a space inside when the reader would take one off. */
export function codeSpan(text: string): string {
  let longest = 0;
  for (const run of text.match(/`+/g) ?? []) longest = Math.max(longest, run.length);
  const fence = '`'.repeat(longest + 1);
  const pad = longest > 0 || (text.length > 1 && text.startsWith(' ') && text.endsWith(' ') && /[^ ]/.test(text)) ? ' ' : '';
  return `${fence}${pad}${text}${pad}${fence}`;
}
