import { Fragment, type Mark, type Node as ProseNode } from 'prosemirror-model';
import { namedHighlight } from './highlightColors';
import { isFlankingSpace } from './inlineText';

// The inline content of a textblock as the writer sees it: a tree of scopes (links and colour spans, each of
// which the parser reads as a unit with its own emphasis delimiters), and inside each scope a flat list of
// entries carrying the emphasis marks (as bits) that delimiter runs have to open and close around them.

/** Emphasis bits: the marks written as delimiter runs. */
export const EM = 1;
/** @see EM */
export const STRONG = 2;
/** @see EM */
export const STRIKE = 4;
/** All emphasis bits, in the order their runs are considered. */
export const EMPHASIS_BITS = [EM, STRONG, STRIKE] as const;

const bitOf: Readonly<Record<string, number>> = { em: EM, strong: STRONG, strike: STRIKE };
const scopeRank: Readonly<Record<string, number>> = { link: 0, textColor: 1, highlight: 2 };
const isColour = (mark: Mark) => mark.type.name !== 'link';

/** Text; with `code` it is written as a code span. `marks` are the text's own marks (for the document form). */
export interface TextEntry {
  kind: 'text';
  text: string;
  code: boolean;
  marks: readonly Mark[];
  flank: number;
}

/** An image, annotation reference or character mention. */
export interface LeafEntry {
  kind: 'leaf';
  node: ProseNode;
  code: boolean;
  flank: number;
}

/** A line break; its bits are the emphasis that continues across it. */
export interface BreakEntry {
  kind: 'break';
  flank: number;
}

/** A link or colour span around entries of its own; its bits are the emphasis written around the whole span. */
export interface ScopeEntry {
  kind: 'scope';
  mark: Mark;
  entries: Entry[];
  flank: number;
}

/** Code-marked text and leaves next to each other, at least one of them a leaf: written as one code-with-leaves form. */
export interface CodeEntry {
  kind: 'code';
  parts: (TextEntry | LeafEntry)[];
  flank: number;
}

/** One thing inside a scope. */
export type Entry = TextEntry | LeafEntry | BreakEntry | ScopeEntry | CodeEntry;

interface Piece {
  kind: 'text' | 'leaf' | 'break';
  text: string;
  node: ProseNode | null;
  marks: readonly Mark[];
  chain: Mark[];
  flank: number;
  code: boolean;
}

interface OpenScope {
  entry: ScopeEntry | null;
  entries: Entry[];
  first: number;
  last: number;
  all: number;
}

const noChain: Mark[] = [];
const noMarks: readonly Mark[] = [];

function pieceOf(kind: Piece['kind'], text: string, node: ProseNode | null, marks: readonly Mark[]): Piece {
  if (kind === 'break' || marks.length === 0) return { kind, text, node, marks: noMarks, chain: noChain, flank: 0, code: false };
  let flank = 0;
  let code = false;
  let chain = noChain;
  for (let i = 0; i < marks.length; i++) {
    const mark = marks[i];
    switch (mark.type.name) {
      case 'em':
        flank |= EM;
        break;
      case 'strong':
        flank |= STRONG;
        break;
      case 'strike':
        flank |= STRIKE;
        break;
      case 'code':
        code = true;
        break;
      case 'link':
      case 'textColor':
      case 'highlight':
        chain = chain === noChain ? [writtenMark(mark)] : [...chain, writtenMark(mark)];
        break;
      default:
    }
  }
  if (chain.length > 1) chain.sort((a, b) => scopeRank[a.type.name] - scopeRank[b.type.name]);
  // A mention's name is written as it is, so one holding a backtick cannot stand inside code: it keeps its
  // other marks and loses code.
  if (code && node?.type.name === 'character' && String(node.attrs.alias).includes('`')) code = false;
  return { kind, text, node, marks, chain, flank, code };
}

/** True when two marks sets are written alike: equal once emphasis is set aside and colours and links are settled. */
function writtenAlike(a: readonly Mark[], b: readonly Mark[]): boolean {
  if (a === b) return true;
  const written = (marks: readonly Mark[]) => marks.filter((mark) => bitOf[mark.type.name] === undefined).map(writtenMark);
  const left = written(a);
  const right = written(b);
  return left.length === right.length && left.every((mark, index) => mark.eq(right[index]));
}

/**
 * Adds a text piece, joined to the text before it when both are written alike: two text nodes whose marks differ
 * only in what the writer settles (a highlight colour's name) are one run, as the reader will read them.
 */
function pushText(pieces: Piece[], piece: Piece): void {
  const previous = pieces[pieces.length - 1];
  if (previous?.kind === 'text' && previous.flank === piece.flank && previous.code === piece.code && writtenAlike(previous.marks, piece.marks)) {
    previous.text += piece.text;
  } else pieces.push(piece);
}

/** The block's inline children as pieces: trailing line breaks dropped, line feeds inside text turned into breaks. */
function piecesOf(block: ProseNode): Piece[] {
  const pieces: Piece[] = [];
  block.forEach((child) => {
    if (child.type.name === 'hard_break') pieces.push(pieceOf('break', '', null, noMarks));
    else if (child.isText && !(child.text as string).includes('\n')) pushText(pieces, pieceOf('text', child.text as string, null, child.marks));
    else if (child.isText) {
      const lines = (child.text ?? '').split('\n');
      lines.forEach((line, index) => {
        if (index > 0) pieces.push(pieceOf('break', '', null, noMarks));
        if (line !== '') pushText(pieces, pieceOf('text', line, null, child.marks));
      });
    } else pieces.push(pieceOf('leaf', '', child, child.marks));
  });
  while (pieces.length > 0 && pieces[pieces.length - 1].kind === 'break') pieces.pop();
  return pieces;
}

/** How many scopes of `stack` (above the root) stay open for content whose scope marks are `chain`. */
function keptScopes(stack: readonly OpenScope[], chain: readonly Mark[]): number {
  if (chain.length === 0 || stack.length === 1) return 1;
  let keep = 1;
  while (keep < stack.length && chain.some((mark) => mark.eq((stack[keep].entry as ScopeEntry).mark))) keep += 1;
  // A colour span closes at the next "==", so a new one can only begin where the open colour span begins:
  // the open one is closed and both are opened again together.
  const openedColour = chain.some((mark) => isColour(mark) && !stack.slice(1, keep).some((open) => open.entry?.mark.eq(mark)));
  if (openedColour) {
    const colourAt = stack.findIndex((open, index) => index > 0 && index < keep && open.entry !== null && isColour(open.entry.mark));
    if (colourAt > 0) keep = colourAt;
  }
  return keep;
}

function buildTree(pieces: readonly Piece[]): { root: OpenScope; scopes: OpenScope[] } {
  const nextContent = new Int32Array(pieces.length);
  for (let i = pieces.length - 1, next = -1; i >= 0; i--) {
    nextContent[i] = next;
    if (pieces[i].kind !== 'break') next = i;
  }
  const root: OpenScope = { entry: null, entries: [], first: -1, last: -1, all: -1 };
  const scopes: OpenScope[] = [];
  const stack: OpenScope[] = [root];
  for (let index = 0; index < pieces.length; index++) {
    const piece = pieces[index];
    const content = piece.kind !== 'break';
    const chain = content ? piece.chain : nextContent[index] >= 0 ? pieces[nextContent[index]].chain : noChain;
    const keep = keptScopes(stack, chain);
    if (keep < stack.length) stack.length = keep;
    if (content) {
      for (const mark of chain) {
        if (stack.some((open) => open.entry?.mark.eq(mark))) continue;
        const entry: ScopeEntry = { kind: 'scope', mark, entries: [], flank: 0 };
        stack[stack.length - 1].entries.push(entry);
        const open: OpenScope = { entry, entries: entry.entries, first: index, last: index, all: -1 };
        scopes.push(open);
        stack.push(open);
      }
      for (const open of stack) {
        open.last = index;
        open.all &= piece.flank;
      }
    }
    // A piece carries every field of the entry it stands for, so it serves as that entry; a new layout
    // round makes new pieces.
    stack[stack.length - 1].entries.push(piece as TextEntry | LeafEntry | BreakEntry);
  }
  return { root, scopes };
}

/**
 * Emphasis around a whole scope is written outside it when the emphasis also goes on before or after the scope
 * (so "*a [b](u) c*" and not "*a* [*b*](u) *c*"); other emphasis is written inside, on the scope's own entries.
 */
function hoist(pieces: readonly Piece[], scopes: readonly OpenScope[], root: OpenScope): void {
  if (scopes.length === 0) return;
  // Pieces are the root entries too and lose hoisted bits on the way; neighbours count with their own.
  const own = new Int32Array(pieces.length);
  for (let i = 0; i < pieces.length; i++) own[i] = pieces[i].flank;
  const flankAt = (index: number, step: number): number => {
    for (let i = index + step; i >= 0 && i < pieces.length; i += step) if (pieces[i].kind !== 'break') return own[i];
    return 0;
  };
  const openOf = new Map(scopes.map((open) => [open.entry as ScopeEntry, open]));
  const visit = (entries: Entry[], applied: number, colour: boolean) => {
    entries.forEach((entry, index) => {
      if (entry.kind === 'text' || entry.kind === 'leaf') entry.flank &= ~applied;
      if (entry.kind !== 'scope') return;
      const open = openOf.get(entry) as OpenScope;
      // A colour span that begins a colour span must follow its opener directly (the outer one closes at
      // the first "==" after its opener), so no delimiter may stand between them.
      const nestedColour = colour && index === 0 && isColour(entry.mark);
      entry.flank = nestedColour ? 0 : open.all & ~applied & (flankAt(open.first, -1) | flankAt(open.last, 1));
      visit(entry.entries, applied | entry.flank, isColour(entry.mark));
    });
  };
  visit(root.entries, 0, false);
}

/** Bits of each break: the emphasis on the entries on both sides of it. */
function setBreakBits(entries: Entry[]): void {
  let before = 0;
  for (let i = 0; i < entries.length; i++) {
    const entry = entries[i];
    if (entry.kind !== 'break') {
      before = entry.flank;
      continue;
    }
    let after = 0;
    for (let j = i + 1; j < entries.length; j++) {
      if (entries[j].kind !== 'break') {
        after = entries[j].flank;
        break;
      }
    }
    entry.flank = before & after;
  }
}

function isPlain(entry: Entry): entry is TextEntry {
  return entry.kind === 'text' && !entry.code;
}

/** Length of the white space at the start (`fromEnd` false) or end of `text`, in UTF-16 code units. */
function spaceRun(text: string, fromEnd: boolean): number {
  let length = 0;
  if (fromEnd) {
    while (length < text.length && isFlankingSpace(text.charCodeAt(text.length - 1 - length))) length += 1;
  } else {
    while (length < text.length && isFlankingSpace(text.charCodeAt(length))) length += 1;
  }
  return length;
}

/** One written emphasis span: its bit and the entries between its delimiters, [start, end). */
export interface Span {
  bit: number;
  start: number;
  end: number;
}

const noSpans: Span[] = [];

/**
 * The written emphasis spans of a scope, in the order they open. The parser drops every unmatched delimiter
 * between a closer and its opener, so spans must nest: where a span ends while spans opened after it go on,
 * those are closed with it and opened again. Spans opened together are nested by how far they reach, the
 * longest outermost (and opened first).
 */
export function writtenSpans(entries: readonly Entry[]): Span[] {
  const known = spansOf.get(entries);
  if (known) return known;
  const found = layOutSpans(entries);
  spansOf.set(entries, found);
  return found;
}

// Spans are laid out once per list of entries: trimming and writing both ask for them.
const spansOf = new WeakMap<readonly Entry[], Span[]>();

function layOutSpans(entries: readonly Entry[]): Span[] {
  const size = entries.length;
  let any = 0;
  for (const entry of entries) any |= entry.flank;
  if (any === 0) return noSpans;
  // How far each emphasis reaches from each entry without a gap, for emphasis opened together.
  const reach = new Map<number, Int32Array>();
  const reachOf = (bit: number): Int32Array => {
    let ends = reach.get(bit);
    if (!ends) {
      ends = new Int32Array(size + 1);
      ends[size] = size;
      for (let i = size - 1; i >= 0; i--) ends[i] = entries[i].flank & bit ? (i + 1 < size && entries[i + 1].flank & bit ? ends[i + 1] : i + 1) : i;
      reach.set(bit, ends);
    }
    return ends;
  };
  const spans: Span[] = [];
  const stack: Span[] = [];
  const openSpan = (bit: number, start: number): number => {
    const span: Span = { bit, start, end: size };
    stack.push(span);
    spans.push(span);
    return bit;
  };
  let open = 0;
  for (let b = 0; b <= size; b++) {
    const target = b < size ? entries[b].flank : 0;
    if (target === open) continue;
    let keep = 0;
    while (keep < stack.length && target & stack[keep].bit) keep += 1;
    while (stack.length > keep) {
      const span = stack.pop() as Span;
      span.end = b;
      open &= ~span.bit;
    }
    const starting = target & ~open;
    if (starting === 0) continue;
    if ((starting & (starting - 1)) === 0) {
      open |= openSpan(starting, b);
      continue;
    }
    const bits = EMPHASIS_BITS.filter((bit) => starting & bit);
    bits.sort((x, y) => reachOf(y)[b] - reachOf(x)[b] || x - y);
    for (const bit of bits) open |= openSpan(bit, b);
  }
  return spans;
}

/**
 * White space at the start or end of an emphasised run goes outside its delimiters (a delimiter next to white
 * space on its inner side does not open or close): it loses the emphasis. Text made only of such white space
 * loses it entirely, so emphasis over nothing but white space disappears.
 */
function trimEmphasis(entries: Entry[], change: { trimmed: boolean }): Entry[] {
  for (const entry of entries) if (entry.kind === 'scope') entry.entries = trimEmphasis(entry.entries, change);
  setBreakBits(entries);
  const spans = writtenSpans(entries);
  if (spans.length === 0) return entries;
  const leadCut = new Int32Array(entries.length);
  const trailCut = new Int32Array(entries.length);
  let cleared = false;
  const clear = (entry: TextEntry, bit: number) => {
    entry.flank &= ~bit;
    change.trimmed = true;
    cleared = true;
  };
  let cuts = 0;
  // Walks from one edge of a span inwards: white-space-only text loses the bit, text that starts (or ends)
  // with white space is cut there.
  const trimEdge = (from: number, to: number, step: 1 | -1, bit: number, cut: Int32Array) => {
    for (let i = from; i !== to; i += step) {
      const entry = entries[i];
      if (!isPlain(entry) || !(entry.flank & bit)) break;
      const space = spaceRun(entry.text, step < 0);
      if (space < entry.text.length) {
        if (space > 0) {
          cut[i] |= bit;
          cuts += 1;
        }
        break;
      }
      clear(entry, bit);
    }
  };
  for (const { bit, start, end } of spans) {
    trimEdge(start, end, 1, bit, leadCut);
    trimEdge(end - 1, start - 1, -1, bit, trailCut);
  }
  if (cuts === 0) {
    // Break bits follow their neighbours, which only changed where emphasis was cleared.
    if (cleared) setBreakBits(entries);
    return entries;
  }
  const out: Entry[] = [];
  entries.forEach((entry, i) => {
    if (!isPlain(entry) || (leadCut[i] === 0 && trailCut[i] === 0)) {
      out.push(entry);
      return;
    }
    change.trimmed = true;
    const lead = leadCut[i] ? spaceRun(entry.text, false) : 0;
    const trail = trailCut[i] ? spaceRun(entry.text, true) : 0;
    const middle = entry.text.slice(lead, entry.text.length - trail);
    if (lead > 0) out.push({ ...entry, text: entry.text.slice(0, lead), flank: entry.flank & ~leadCut[i] });
    out.push({ ...entry, text: middle });
    if (trail > 0) out.push({ ...entry, text: entry.text.slice(entry.text.length - trail), flank: entry.flank & ~trailCut[i] });
  });
  setBreakBits(out);
  return out;
}

/** Code-marked neighbours with the same emphasis that include a leaf become one code-with-leaves entry. */
function groupCode(entries: Entry[]): Entry[] {
  if (!entries.some((entry) => entry.kind === 'scope' || (entry.kind === 'leaf' && entry.code))) return entries;
  const out: Entry[] = [];
  for (let i = 0; i < entries.length; ) {
    const entry = entries[i];
    if (entry.kind === 'scope') entry.entries = groupCode(entry.entries);
    const coded = (candidate: Entry | undefined): candidate is TextEntry | LeafEntry =>
      candidate !== undefined && (candidate.kind === 'text' || candidate.kind === 'leaf') && candidate.code && candidate.flank === entry.flank;
    if (!coded(entry)) {
      out.push(entry);
      i += 1;
      continue;
    }
    let end = i + 1;
    while (coded(entries[end])) end += 1;
    const parts = entries.slice(i, end) as (TextEntry | LeafEntry)[];
    if (parts.some((part) => part.kind === 'leaf')) out.push({ kind: 'code', parts, flank: entry.flank });
    else out.push(...parts);
    i = end;
  }
  return out;
}

function sameText(a: Piece, b: Piece): boolean {
  // Compared as written: highlights of one named colour spelt in another case are the same piece.
  const plain = (marks: readonly Mark[]) => marks.filter((mark) => bitOf[mark.type.name] === undefined).map(writtenMark);
  return (
    a.kind === 'text' &&
    b.kind === 'text' &&
    a.flank === b.flank &&
    a.code === b.code &&
    a.chain.length === b.chain.length &&
    a.chain.every((mark, index) => mark.eq(b.chain[index])) &&
    (plain(a.marks) as Mark[]).length === plain(b.marks).length &&
    plain(a.marks).every((mark, index) => mark.eq(plain(b.marks)[index]))
  );
}

/** The pieces the laid-out entries stand for, as a document holding what they write would give them. */
function piecesFrom(entries: readonly Entry[], applied = 0, chain: Mark[] = [], out: Piece[] = []): Piece[] {
  for (const entry of entries) {
    if (entry.kind === 'scope') {
      const inner = [...chain, entry.mark].sort((a, b) => scopeRank[a.type.name] - scopeRank[b.type.name]);
      piecesFrom(entry.entries, applied | entry.flank, inner, out);
      continue;
    }
    if (entry.kind === 'code') continue;
    const flank = entry.kind === 'break' ? 0 : entry.flank | applied;
    const piece: Piece =
      entry.kind === 'break'
        ? pieceOf('break', '', null, noMarks)
        : entry.kind === 'leaf'
          ? { kind: 'leaf', text: '', node: entry.node, marks: entry.node.marks, chain, flank, code: entry.code }
          : { kind: 'text', text: entry.text, node: null, marks: entry.marks, chain, flank, code: entry.code };
    const previous = out[out.length - 1];
    if (previous && sameText(previous, piece)) previous.text += piece.text;
    else out.push(piece);
  }
  return out;
}

/**
 * The inline content of a textblock as the writer lays it out: root scope entries. Where white space loses
 * its emphasis, the layout is made again from what it then holds, until nothing changes, so that the body of
 * what the body reads back as is the same body.
 */
export function inlineEntries(block: ProseNode): Entry[] {
  let pieces = piecesOf(block);
  // Each round takes emphasis off some white space, so the rounds end.
  for (;;) {
    const { root, scopes } = buildTree(pieces);
    hoist(pieces, scopes, root);
    const change = { trimmed: false };
    const entries = trimEmphasis(root.entries, change);
    if (!change.trimmed) return groupCode(entries);
    pieces = piecesFrom(entries);
  }
}

/**
 * A mark as it reads back: a highlight in one of the named colours is written by name and reads back as that
 * colour's own value; an empty link title is no title.
 */
function writtenMark(mark: Mark): Mark {
  if (mark.type.name === 'link' && mark.attrs.title === '') return mark.type.create({ ...mark.attrs, title: null });
  if (mark.type.name !== 'highlight') return mark;
  const named = namedHighlight(String(mark.attrs.color));
  return named && named.light !== mark.attrs.color ? mark.type.create({ color: named.light }) : mark;
}

/** A leaf as it reads back: an image without its width, and without an empty description or title. */
function writtenLeaf(node: ProseNode): ProseNode {
  if (node.type.name !== 'image') return node;
  const { alt, title } = node.attrs;
  return node.type.create({ ...node.attrs, alt: alt === '' ? null : alt, title: title === '' ? null : title, width: null }, null, node.marks);
}

function withEmphasis(marks: readonly Mark[], flank: number, block: ProseNode): readonly Mark[] {
  const schema = block.type.schema;
  let set: readonly Mark[] = marks.filter((mark) => bitOf[mark.type.name] === undefined).map(writtenMark);
  if (flank & EM) set = schema.marks.em.create().addToSet(set as Mark[]);
  if (flank & STRONG) set = schema.marks.strong.create().addToSet(set as Mark[]);
  if (flank & STRIKE) set = schema.marks.strike.create().addToSet(set as Mark[]);
  return set;
}

/**
 * The inline content of `block` as the body keeps it: trailing line breaks dropped, line breaks without marks,
 * and white space at the edges of emphasis without that emphasis.
 */
export function writtenInline(block: ProseNode): Fragment {
  const schema = block.type.schema;
  const nodes: ProseNode[] = [];
  const visit = (entries: readonly Entry[], applied: number) => {
    for (const entry of entries) {
      const flank = entry.flank | applied;
      if (entry.kind === 'scope') visit(entry.entries, flank);
      else if (entry.kind === 'code') visit(entry.parts, applied);
      else if (entry.kind === 'break') nodes.push(schema.nodes.hard_break.create());
      else if (entry.kind === 'leaf') {
        const marks = entry.code ? entry.node.marks : entry.node.marks.filter((mark) => mark.type.name !== 'code');
        nodes.push(writtenLeaf(entry.node).mark(withEmphasis(marks, flank, block)));
      }
      else nodes.push(schema.text(entry.text, withEmphasis(entry.marks, flank, block)));
    }
  };
  visit(inlineEntries(block), 0);
  return Fragment.from(nodes);
}
