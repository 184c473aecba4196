import type { Slice } from 'prosemirror-model';

/** How a paste is inserted: as plain text, as the parsed slice, or as the slice flattened to inline content. */
export type PasteChoice = 'plain' | 'slice' | 'inline-slice';

/** What a paste offers and where it lands. */
export interface PasteOffer {
  /** The clipboard's HTML read into the schema, when there was HTML. */
  slice: Slice | null;
  /** The clipboard's plain text ("" when none). */
  plain: string;
  richTools: boolean;
  inCodeBlock: boolean;
}

function isSimple(slice: Slice): boolean {
  let simple = true;
  slice.content.forEach((node) => {
    if (!node.isTextblock || node.type.spec.code) simple = false;
    else node.forEach((child) => {
      if (!child.isText && child.type.name !== 'hard_break') simple = false;
    });
  });
  return simple;
}

function holdsTableOrImage(slice: Slice): boolean {
  let found = false;
  slice.content.descendants((node) => {
    if (node.type.name === 'table' || node.type.name === 'image') found = true;
    return !found;
  });
  return found;
}

function sliceText(slice: Slice): string {
  const blocks: string[] = [];
  slice.content.forEach((node) => blocks.push(node.textBetween(0, node.content.size, '\n', (leaf) => (leaf.type.name === 'hard_break' ? '\n' : ''))));
  return blocks.join('\n');
}

/**
 * Chooses how to insert a paste: plain text inside code, without rich tools or without HTML; a slice of only
 * plain paragraphs whose text differs from the plain text yields to the plain text; rich content is pasted as
 * parsed; anything else falls back to the plain text when there is one.
 */
export function pasteChoice({ slice, plain, richTools, inCodeBlock }: PasteOffer): PasteChoice {
  const text = plain.replace(/\r\n?/g, '\n');
  if (inCodeBlock || !richTools || slice === null) return 'plain';
  const simple = isSimple(slice);
  if (simple || holdsTableOrImage(slice) || text === '') {
    if (simple && text !== '' && sliceText(slice) !== text) return 'plain';
    return simple ? 'inline-slice' : 'slice';
  }
  return 'plain';
}
