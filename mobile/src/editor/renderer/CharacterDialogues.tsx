import type { ReactNode } from 'react';
import type { BookCharacter } from '@/records';
import { CharacterPortraitContainer } from './CharacterPortrait';
import type { DialogueLine } from './dialogueLines';

/** Dialogue lines stacked: a line with a character as a row of its portrait and text, any other line alone. */
export function CharacterDialogues({ lines, renderText, renderPortrait = (character) => <CharacterPortraitContainer character={character} /> }: {
  lines: readonly DialogueLine[];
  renderText(text: string, character?: BookCharacter): ReactNode;
  renderPortrait?(character: BookCharacter): ReactNode;
}) {
  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 8, marginBottom: 12 }}>
      {lines.map((line, index) => {
        if (line.character === undefined) return <div key={index}>{line.text === '' ? <br /> : renderText(line.text)}</div>;
        return (
          <div key={index} data-dialogue-character={line.character.id} style={{ display: 'flex', gap: 8 }}>
            {renderPortrait(line.character)}
            <div style={{ flex: 1, minWidth: 0, paddingTop: 4 }}>{renderText(line.text, line.character)}</div>
          </div>
        );
      })}
    </div>
  );
}
