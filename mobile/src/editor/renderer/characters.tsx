import { createContext, useContext, useMemo, type ReactNode } from 'react';
import type { BookCharacter } from '@/records';
import { type DialogueLine, characterDialogueLines } from './dialogueLines';

const none: readonly BookCharacter[] = [];

/** The characters of the book being read; empty by default. */
export const BookCharactersContext = createContext<readonly BookCharacter[]>(none);

/** Provides a given list of characters. */
export function StaticBookCharactersProvider({ characters, children }: { characters: readonly BookCharacter[]; children: ReactNode }) {
  return <BookCharactersContext.Provider value={characters}>{children}</BookCharactersContext.Provider>;
}

/** The nearest provider's characters. */
export function useProvidedCharacters(): readonly BookCharacter[] {
  return useContext(BookCharactersContext);
}

/** The dialogue lines of a text against the nearest provider's characters, when enabled. */
export function useCharacterDialogueLines(text: string, enabled: boolean): DialogueLine[] | undefined {
  const characters = useContext(BookCharactersContext);
  return useMemo(() => (enabled ? characterDialogueLines(text, characters) : undefined), [text, enabled, characters]);
}
