import type { BookCharacter } from '@/records';

/** A line of a dialogue block, with the character its token names. */
export interface DialogueLine {
  text: string;
  character?: BookCharacter;
}

/** An alias as written after its token: trimmed, one leading ":" removed, NFC. */
export function normalizeCharacterAlias(text: string): string {
  const trimmed = text.trim();
  return (trimmed.startsWith(':') ? trimmed.slice(1) : trimmed).normalize('NFC');
}

const aliasKey = (alias: string) => normalizeCharacterAlias(alias).toLowerCase();
const token = /^([ \t]*)(?:\(:([^\s():]+)\)|:([^\s():]+))(?:[ \t]+|$)/;
const fenceLine = /^[ \t]*(?:`{3,}|~{3,})/;
const dialogueStart = /^[ \t]*\(?:/;

/** Whether a line is a dialogue line's start: "(:alias)" or ":alias" after at most three spaces, then a blank or the end. */
export function isDialogueLine(line: string): boolean {
  return /^ {0,3}(?:\(:[^\s():]+\)|:[^\s():]+)(?:[ \t]|$)/.test(line);
}

/**
 * The lines of a text, each with the book character its leading token names, or undefined when the book has no
 * characters, no line could name one, a fence is present, or no line names one. Lines the dialect breaks with
 * trailing spaces or a backslash lose that mark unless the text is already rendered.
 */
export function characterDialogueLines(text: string, characters: readonly BookCharacter[], options: { rendered?: boolean } = {}): DialogueLine[] | undefined {
  if (characters.length === 0) return undefined;
  const lines = text.split('\n');
  if (!lines.some((line) => dialogueStart.test(line)) || lines.some((line) => fenceLine.test(line))) return undefined;
  const byAlias = new Map<string, BookCharacter>();
  for (const character of characters) {
    for (const alias of [character.alias, ...(character.previousAliases ?? [])]) byAlias.set(aliasKey(alias), character);
  }
  let named = false;
  const result = lines.map((line, index): DialogueLine => {
    if (/^(?: {4}|\t)/.test(line)) return { text: line };
    let content = line;
    if (index < lines.length - 1 && options.rendered !== true) {
      const backslashes = /\\+$/.exec(content)?.[0].length ?? 0;
      if (backslashes % 2 === 1) content = content.slice(0, -1);
      else content = content.replace(/ {2,}$/, '');
    }
    const match = token.exec(content);
    const character = match === null ? undefined : byAlias.get(aliasKey(match[2] ?? match[3]));
    if (match === null || character === undefined) return { text: content };
    named = true;
    return { character, text: match[1] + content.slice(match[0].length) };
  });
  return named ? result : undefined;
}
