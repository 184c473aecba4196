import { characterDialogueLines } from '@/editor/renderer';
import type { BookCharacter } from '@/records';
import { type ImageResolver, presentProseCharacter } from './characterView';

/** The dialogue style of the reading presentation. */
export interface DialogueStyle {
  fontWeight?: string;
  color?: string;
}

type Piece =
  | { kind: 'text'; node: Text; start: number; end: number; code: boolean }
  | { kind: 'speaker'; start: number; end: number };

/** Paragraphs that may hold dialogue: not inside code blocks or tables. */
function dialogueParagraphs(root: HTMLElement): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>('p')].filter((paragraph) => paragraph.closest('pre, table') === null);
}

/** A paragraph's text with line breaks as "\n", and where each text node and speaker element lies in it. */
function paragraphText(paragraph: HTMLElement): { text: string; pieces: Piece[] } {
  const pieces: Piece[] = [];
  let text = '';
  const walk = (node: Node, code: boolean) => {
    for (const child of [...node.childNodes]) {
      if (child instanceof Text) {
        pieces.push({ kind: 'text', node: child, start: text.length, end: text.length + child.data.length, code });
        text += child.data;
      } else if (child instanceof HTMLElement) {
        if (child.tagName === 'BR') text += '\n';
        else if (child.dataset.characterAlias !== undefined) {
          // A speaker already in the document reads as its own token and is left as it is.
          const token = `(:${child.dataset.characterAlias})`;
          pieces.push({ kind: 'speaker', start: text.length, end: text.length + token.length });
          text += token;
        } else walk(child, code || child.tagName === 'CODE');
      }
    }
  };
  walk(paragraph, false);
  return { text, pieces };
}

/** Replaces the text in [from, to) by a speaker element; false when the token is in code or is a speaker already. */
function replaceToken(pieces: Piece[], from: number, to: number, speaker: HTMLElement): boolean {
  const touched = pieces.filter((piece) => piece.end > from && piece.start < to);
  if (touched.length === 0 || touched.some((piece) => piece.kind !== 'text' || piece.code)) return false;
  const first = touched[0] as Extract<Piece, { kind: 'text' }>;
  for (const piece of touched as Extract<Piece, { kind: 'text' }>[]) {
    const start = Math.max(from, piece.start) - piece.start;
    piece.node.deleteData(start, Math.min(to, piece.end) - piece.start - start);
  }
  const rest = first.node.splitText(from - first.start);
  rest.parentNode?.insertBefore(speaker, rest);
  return true;
}

/**
 * Shows every dialogue line's speaker as its portrait: in each paragraph outside code blocks and tables, the
 * token at the start of a line that names one of the book's characters becomes a portrait-only speaker
 * element (a token in inline code stays text). The answer stops portraits still loading.
 */
export function presentProseDialogues(root: HTMLElement, characters: readonly BookCharacter[], resolveImage?: ImageResolver): () => void {
  const stops: (() => void)[] = [];
  for (const paragraph of dialogueParagraphs(root)) {
    const { text, pieces } = paragraphText(paragraph);
    const lines = characterDialogueLines(text, characters, { rendered: true });
    if (lines === undefined) continue;
    const tokens: { from: number; to: number; character: BookCharacter }[] = [];
    let offset = 0;
    text.split('\n').forEach((line, index) => {
      const dialogue = lines[index];
      if (dialogue?.character !== undefined) {
        const from = offset + (/^[ \t]*/.exec(line)?.[0].length ?? 0);
        tokens.push({ from, to: from + line.length - dialogue.text.length, character: dialogue.character });
      }
      offset += line.length + 1;
    });
    // Last first, so the offsets of earlier tokens still hold.
    for (const token of tokens.reverse()) {
      const speaker = document.createElement('span');
      if (replaceToken(pieces, token.from, token.to, speaker)) {
        stops.push(presentProseCharacter(speaker, token.character.alias, characters, resolveImage, true));
      }
    }
  }
  return () => stops.forEach((stop) => stop());
}

/** Moves `span` up until it is a child of `paragraph`, splitting each element around it and keeping its styling. */
function liftToParagraph(span: HTMLElement, paragraph: HTMLElement): void {
  while (span.parentElement !== null && span.parentElement !== paragraph) {
    const parent = span.parentElement;
    const after = parent.cloneNode(false) as HTMLElement;
    while (span.nextSibling !== null) after.appendChild(span.nextSibling);
    const inner = parent.cloneNode(false) as HTMLElement;
    while (span.firstChild !== null) inner.appendChild(span.firstChild);
    span.appendChild(inner);
    parent.after(span);
    if (after.childNodes.length > 0) span.after(after);
    if (parent.childNodes.length === 0) parent.remove();
  }
}

const follows = (node: Node, reference: Node) => (reference.compareDocumentPosition(node) & Node.DOCUMENT_POSITION_FOLLOWING) !== 0;

/**
 * Sets each spoken line in the dialogue style: the rest of every line that begins with a speaker's portrait,
 * up to the next line break or the paragraph's end, is wrapped in one span of that style directly inside the
 * paragraph. Nothing when the style sets neither a weight nor a colour.
 */
export function emphasizeProseDialogues(root: HTMLElement, style: DialogueStyle | undefined): void {
  if (style === undefined || (!style.fontWeight && !style.color)) return;
  for (const paragraph of dialogueParagraphs(root)) {
    const speakers = [...paragraph.querySelectorAll<HTMLElement>('[data-character-alias]')]
      .filter((speaker) => speaker.querySelector('[data-character-portrait]') !== null);
    for (const speaker of speakers) {
      const breaks = [...paragraph.querySelectorAll('br')];
      const before = breaks.filter((lineBreak) => follows(speaker, lineBreak)).pop();
      const next = breaks.find((lineBreak) => follows(lineBreak, speaker) && !speaker.contains(lineBreak));
      const lead = document.createRange();
      if (before === undefined) lead.setStart(paragraph, 0);
      else lead.setStartAfter(before);
      lead.setEndBefore(speaker);
      if (lead.toString().trim() !== '' || lead.cloneContents().querySelector('[data-character-alias], img') !== null) continue;
      const line = document.createRange();
      line.setStartAfter(speaker);
      if (next === undefined) line.setEnd(paragraph, paragraph.childNodes.length);
      else line.setEndBefore(next);
      if (line.collapsed) continue;
      const span = document.createElement('span');
      span.dataset.dialogueEmphasis = 'true';
      if (style.fontWeight) span.style.fontWeight = style.fontWeight;
      if (style.color) span.style.color = style.color;
      span.appendChild(line.extractContents());
      line.insertNode(span);
      liftToParagraph(span, paragraph);
    }
  }
}
