import type { Mark, Node as ProseNode } from 'prosemirror-model';
import { namedHighlight } from './highlightColors';
import { type Entry, type LeafEntry, type TextEntry, inlineEntries } from './inlineScopes';
import { type RunPlan, planRuns } from './inlineRuns';
import {
  type CharClass,
  type TextPlace,
  charClass,
  codePointBefore,
  codeSpan,
  entity,
  escapeDestination,
  escapeInlineText,
  lineFeedEntity,
  titlePart,
} from './inlineText';

/** Where a textblock's inline content is written: a paragraph or a heading, and whether inside a table cell. */
export interface InlinePlace {
  kind: 'paragraph' | 'heading';
  inCell?: boolean;
}

// Markdown drops white space at the start and end of a block's lines and reads some line starts as block
// syntax; such starts are written so that they read back as text.
const paragraphLineStart: [RegExp, string][] = [
  [/^([-|])/, '\\$1'],
  [/^\+(?=\s|$)/, '\\+'],
  [/^(#{1,6})(?=\s|$)/, '\\$1'],
  [/^(\d+)([.)])(?=\s|$)/, '$1\\$2'],
];

function firstCodePoint(text: string): number {
  return text.codePointAt(0) as number;
}

function withFirstAsReference(text: string): string {
  const code = firstCodePoint(text);
  return entity(code) + text.slice(code > 0xffff ? 2 : 1);
}

function withLastAsReference(text: string): string {
  const code = codePointBefore(text, text.length) as number;
  return text.slice(0, text.length - (code > 0xffff ? 2 : 1)) + entity(code);
}

function colourOpener(mark: Mark): string {
  if (mark.type.name === 'textColor') return `=={text:${mark.attrs.color}}`;
  const color = String(mark.attrs.color);
  return `=={${namedHighlight(color)?.name ?? color}}`;
}

/** The written form of an image, annotation reference or character mention. */
export function leafSyntax(node: ProseNode, place: TextPlace): string {
  switch (node.type.name) {
    case 'image':
      return `![${escapeInlineText(String(node.attrs.alt ?? ''), place)}](${escapeDestination(String(node.attrs.src), place)}${titlePart(node.attrs.title, place)})`;
    case 'annotation':
      return `[^${node.attrs.id}]`;
    case 'character':
      return `(:${node.attrs.alias})`;
    default:
      return '';
  }
}

/** Writes one textblock's inline content; text pieces are escaped once and their edges classified for the runs. */
class InlineOutput {
  private written = '';
  // The last piece written: what the written text ends with is looked up there, not in the whole text.
  private last = '';
  private lineStart = true;
  // How many links the entries being written stand inside.
  private linkDepth = 0;
  private readonly place: TextPlace;

  constructor(private readonly inline: InlinePlace) {
    this.place = { inCell: inline.inCell === true };
  }

  text(): string {
    return this.written;
  }

  /** True when the written text ends with white space other than a written line break. */
  endsWithSpace(): boolean {
    const last = this.last;
    return last !== '' && last !== '\\\n' && /\s/.test(last[last.length - 1]);
  }

  private push(text: string): void {
    if (text === '') return;
    this.written += text;
    this.last = text;
    this.lineStart = false;
  }

  private lineBreak(): void {
    if (this.inline.kind === 'heading') this.push(lineFeedEntity(this.place));
    else {
      this.written += '\\\n';
      this.last = '\\\n';
      this.lineStart = true;
    }
  }

  /** Writes the entries of one scope whose opening character has class `start`. */
  scope(entries: readonly Entry[], start: CharClass, linkScope: boolean): void {
    const escaped = entries.map((entry, index) =>
      entry.kind === 'text' && !entry.code ? escapeInlineText(entry.text, this.place, linkScope && index === 0) : '',
    );
    const plan = planRuns(entries, {
      start,
      first: (index) => this.edge(entries[index], escaped[index], true),
      last: (index) => this.edge(entries[index], escaped[index], false),
    });
    for (let index = 0; index < entries.length; index++) {
      if (plan) this.push(plan.runs[index] ?? '');
      this.entry(entries[index], escaped[index], plan, index);
    }
    if (plan) this.push(plan.runs[entries.length] ?? '');
  }

  private edge(entry: Entry, escaped: string, first: boolean): CharClass {
    if (entry.kind === 'break') return this.inline.kind === 'heading' || first ? 'punct' : 'space';
    if (entry.kind !== 'text' || entry.code) return 'punct';
    return charClass(first ? firstCodePoint(escaped) : codePointBefore(escaped, escaped.length));
  }

  private entry(entry: Entry, escaped: string, plan: RunPlan | null, index: number): void {
    switch (entry.kind) {
      case 'break':
        this.lineBreak();
        return;
      case 'leaf':
        this.push(leafSyntax(entry.node, this.place));
        return;
      case 'code':
        this.push(this.codeWithLeaves(entry.parts));
        return;
      case 'scope':
        this.scopeEntry(entry.mark, entry.entries);
        return;
      default:
        // A cell would turn "&#10;" in a plain code span into a line break, and a link at the start of a paragraph
        // whose text holds "]:" would be a reference definition: a code span cannot escape its "]".
        if (entry.code && ((this.place.inCell && entry.text.includes('&#10;')) || (this.linkDepth > 0 && entry.text.includes(']:')))) {
          this.push(this.codeWithLeaves([entry]));
        } else if (entry.code) this.push(codeSpan(entry.text));
        else this.plainText(escaped, plan?.encodeFirst[index] === 1, plan?.encodeLast[index] === 1);
    }
  }

  private plainText(escaped: string, encodeFirst: boolean, encodeLast: boolean): void {
    let text = escaped;
    const single = firstCodePoint(text) > 0xffff ? text.length === 2 : text.length === 1;
    if (encodeLast && !single) text = withLastAsReference(text);
    if (encodeFirst || (encodeLast && single)) text = withFirstAsReference(text);
    if (this.lineStart) text = this.protectLineStart(text);
    this.push(text);
  }

  private protectLineStart(text: string): string {
    if (/^\s/u.test(text)) return withFirstAsReference(text);
    if (this.inline.kind !== 'paragraph') return text;
    for (const [pattern, replacement] of paragraphLineStart) {
      if (pattern.test(text)) return text.replace(pattern, replacement);
    }
    return text;
  }

  private scopeEntry(mark: Mark, entries: readonly Entry[]): void {
    const link = mark.type.name === 'link';
    this.push(link ? '[' : colourOpener(mark));
    if (link) this.linkDepth += 1;
    this.scope(entries, 'punct', link);
    if (link) this.linkDepth -= 1;
    this.push(link ? `](${escapeDestination(String(mark.attrs.href), this.place)}${titlePart(mark.attrs.title, this.place)})` : '==');
  }

  /**
   * Code-marked text next to code-marked leaves: a code span with exactly one space inside each backtick, whose
   * content is read as inline text and leaves (no backtick inside; white space at its edges as references).
   */
  private codeWithLeaves(parts: readonly (TextEntry | LeafEntry)[]): string {
    const place: TextPlace = { ...this.place, codeLeaf: true };
    let inner = parts.map((part) => (part.kind === 'leaf' ? leafSyntax(part.node, place) : escapeInlineText(part.text, place))).join('');
    if (/^\s/u.test(inner)) inner = withFirstAsReference(inner);
    if (/\s$/u.test(inner)) inner = withLastAsReference(inner);
    return `\` ${inner} \``;
  }
}

/**
 * The inline content of a textblock in the body dialect. Trailing hard breaks are not written; a heading writes
 * its line breaks as references to a line feed, since a heading is a single line.
 */
export function writeInline(block: ProseNode, place: InlinePlace): string {
  const output = new InlineOutput(place);
  output.scope(inlineEntries(block), 'space', false);
  let text = output.text();
  if (place.kind === 'heading') {
    text = text.replace(/(^|[ \t])#(#*)$/, '$1\\#$2');
    if (/\s$/u.test(text)) text = withLastAsReference(text);
  } else if (output.endsWithSpace()) text = withLastAsReference(text);
  return text;
}
