import { EM, type Entry, STRONG, type Span, writtenSpans } from './inlineScopes';
import type { CharClass } from './inlineText';

// Where the emphasis delimiter runs of one scope go, and which neighbouring characters must be written as
// references so that each run opens or closes as intended. Bold is "**" and strike-through "~~", each the only
// mark of its delimiter character, so their runs pair up one to one. Italic is "*" where it sits with bold in a
// way the parser pairs unambiguously, and "_" otherwise (then it too is alone with its character).

/**
 * The runs of one scope: `runs[i]` stands before entry i (`runs[n]` after the last), and entry i's first or
 * last character becomes a reference where `encodeFirst[i]` or `encodeLast[i]` is set.
 */
export interface RunPlan {
  runs: (string | undefined)[];
  encodeFirst: Uint8Array;
  encodeLast: Uint8Array;
}

/** The written edges of a scope's entries: the class of each entry's first and last character, and of the scope's start. */
export interface EntryEdges {
  first: (index: number) => CharClass;
  last: (index: number) => CharClass;
  start: CharClass;
}

/**
 * The delimiter of each italic span. "*" is kept unless the span crosses a bold span, opens where bold closes
 * or closes where bold opens (the runs would merge), or a run would meet an open "*" run of length three (one
 * that opened italic and bold together) that the parser's rule of three lets it close by mistake.
 */
function italicDelimiters(italic: readonly [number, number][], bold: readonly [number, number][], size: number): string[] {
  const boldStart = new Array<boolean>(size + 1).fill(false);
  const boldEnd = new Array<boolean>(size + 1).fill(false);
  const inside = new Array<number>(size + 1).fill(-1);
  const startsBefore = new Array<number>(size + 2).fill(0);
  bold.forEach(([start, end], index) => {
    boldStart[start] = true;
    boldEnd[end] = true;
    for (let b = start + 1; b < end; b++) inside[b] = index;
  });
  for (let b = 0; b <= size; b++) startsBefore[b + 1] = startsBefore[b] + (boldStart[b] ? 1 : 0);
  const jointStar = new Array<boolean>(size + 1).fill(false);
  return italic.map(([start, end]) => {
    const around = inside[start];
    const across = inside[end];
    const crosses = (around >= 0 && bold[around][1] < end) || (across >= 0 && bold[across][0] > start);
    const merges = boldEnd[start] || boldStart[end];
    const reopensInsideJoint = around >= 0 && jointStar[bold[around][0]];
    const boldReopensInside = boldStart[start] && startsBefore[end] - startsBefore[start + 1] > 0;
    if (crosses || merges || reopensInsideJoint || boldReopensInside) return '_';
    jointStar[start] = true;
    return '*';
  });
}

function canOpen(char: string, before: CharClass, after: CharClass): boolean {
  const left = after !== 'space' && (after !== 'punct' || before !== 'other');
  if (char !== '_') return left;
  const right = before !== 'space' && (before !== 'punct' || after !== 'other');
  return left && (!right || before === 'punct');
}

function canClose(char: string, before: CharClass, after: CharClass): boolean {
  const right = before !== 'space' && (before !== 'punct' || after !== 'other');
  if (char !== '_') return right;
  const left = after !== 'space' && (after !== 'punct' || before !== 'other');
  return right && (!left || after === 'punct');
}

// What stands at a boundary: runs closing there, opening there.
const CLOSES = 1;
const OPENS = 2;

/** The delimiter runs of a scope and the edge characters that must be references for them to work; null when it has none. */
export function planRuns(entries: readonly Entry[], edges: EntryEdges): RunPlan | null {
  const spans = writtenSpans(entries);
  if (spans.length === 0) return null;
  const size = entries.length;
  let italicText: string[] | undefined;
  if (spans.some((span) => span.bit === STRONG)) {
    const italic = spans.filter((span) => span.bit === EM);
    const bold = spans.filter((span) => span.bit === STRONG).map((span): [number, number] => [span.start, span.end]);
    if (italic.length > 0) italicText = italicDelimiters(italic.map((span): [number, number] => [span.start, span.end]), bold, size);
  }
  // Spans are listed in the order they open, so openers at a boundary come outermost first; closers are
  // gathered backwards, innermost first, and stand before the openers at the same boundary.
  const plan: RunPlan = { runs: new Array<string | undefined>(size + 1), encodeFirst: new Uint8Array(size), encodeLast: new Uint8Array(size) };
  const runs = plan.runs;
  const sides = new Uint8Array(size + 1);
  let italicIndex = 0;
  const text = spans.map((span) => (span.bit === STRONG ? '**' : span.bit === EM ? (italicText?.[italicIndex++] ?? '*') : '~~'));
  for (let index = spans.length - 1; index >= 0; index--) {
    const end = spans[index].end;
    runs[end] = (runs[end] ?? '') + text[index];
    sides[end] |= CLOSES;
  }
  spans.forEach((span, index) => {
    runs[span.start] = (runs[span.start] ?? '') + text[index];
    sides[span.start] |= OPENS;
  });
  for (let at = 0; at <= size; at++) {
    const side = sides[at];
    if (side === 0) continue;
    const run = runs[at] as string;
    const before = at > 0 ? edges.last(at - 1) : edges.start;
    const after = at < size ? edges.first(at) : 'space';
    // Runs between two other runs see punctuation on both sides and can open and close; only the outer
    // sides of the runs at a boundary can need a neighbouring character written as a reference.
    let single = true;
    for (let i = 1; i < run.length && single; i++) single = run[i] === run[0];
    if (!(side & CLOSES) && !canOpen(run[0], before, single ? after : 'punct') && before === 'other') plan.encodeLast[at - 1] = 1;
    const last = run[run.length - 1];
    if (!(side & OPENS) && !canClose(last, single ? before : 'punct', after) && after === 'other') plan.encodeFirst[at] = 1;
  }
  return plan;
}
