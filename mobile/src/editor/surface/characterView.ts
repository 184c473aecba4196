import type { Node as ProseNode } from 'prosemirror-model';
import type { NodeView } from 'prosemirror-view';
import { characterCropFrame, defaultCharacterCrop, normalizeCharacterAlias } from '@/editor/renderer';
import type { BookCharacter } from '@/records';
import { acceptedImageUrl } from './imageView';

/** Side of a speaker's portrait in the text, in px. */
const PORTRAIT = 36;

/** What a speaker's view needs of its surface. */
export interface CharacterViewPorts {
  characters(): readonly BookCharacter[];
  resolveImage?(source: string): Promise<string | null>;
}

const aliasKey = (alias: string) => normalizeCharacterAlias(alias).toLowerCase();

/** The book character whose alias or former alias is `alias`, compared NFC and lower case. */
export function characterOfAlias(characters: readonly BookCharacter[], alias: string): BookCharacter | undefined {
  const key = aliasKey(alias);
  return characters.find((character) => [character.alias, ...(character.previousAliases ?? [])].some((used) => aliasKey(used) === key));
}

/**
 * A speaker token in the text: the character's round portrait and name, or "(:alias)" when no character of
 * the book answers to it. Not editable; presented again whenever the book's characters change.
 */
export class CharacterView implements NodeView {
  readonly dom: HTMLElement;
  private alias: string;
  private generation = 0;

  constructor(node: ProseNode, private readonly ports: CharacterViewPorts, private readonly registry: Set<CharacterView>) {
    this.alias = String(node.attrs.alias);
    this.dom = document.createElement('span');
    this.dom.contentEditable = 'false';
    this.dom.style.cssText = 'display:inline-flex;align-items:center;vertical-align:middle';
    registry.add(this);
    this.present();
  }

  /** Shows the character that answers to the alias now. */
  present(): void {
    const run = ++this.generation;
    const character = characterOfAlias(this.ports.characters(), this.alias);
    this.dom.dataset.characterAlias = this.alias;
    this.dom.setAttribute('aria-label', character?.name ?? this.alias);
    if (character === undefined) {
      this.dom.replaceChildren(document.createTextNode(`(:${this.alias})`));
      return;
    }
    const portrait = document.createElement('span');
    portrait.dataset.characterPortrait = character.id;
    portrait.setAttribute('role', 'img');
    portrait.setAttribute('aria-label', character.name);
    portrait.style.cssText = `position:relative;display:inline-grid;place-items:center;overflow:hidden;width:${PORTRAIT}px;height:${PORTRAIT}px;`
      + 'border-radius:50%;margin-inline-end:6px;font-size:18px;background:var(--surface-container, #ece9f0);flex:none';
    portrait.textContent = '●';
    this.dom.replaceChildren(portrait, document.createTextNode(character.name));
    const id = character.illustrationAttachmentId;
    if (id === undefined || this.ports.resolveImage === undefined) return;
    void this.ports.resolveImage(`attachment:${id}`).then((url) => {
      if (run !== this.generation || !acceptedImageUrl(url)) return;
      const image = document.createElement('img');
      image.alt = '';
      image.onload = () => {
        if (run !== this.generation) return;
        const frame = characterCropFrame(PORTRAIT, image.naturalWidth, image.naturalHeight, character.illustrationCrop ?? defaultCharacterCrop);
        image.style.cssText = `position:absolute;max-width:none;left:${frame.left}px;top:${frame.top}px;width:${frame.width}px;height:${frame.height}px`;
        portrait.replaceChildren(image);
      };
      image.src = url;
    }, () => undefined);
  }

  update(node: ProseNode): boolean {
    if (node.type.name !== 'character') return false;
    if (String(node.attrs.alias) !== this.alias) {
      this.alias = String(node.attrs.alias);
      this.present();
    }
    return true;
  }

  ignoreMutation(): boolean {
    return true;
  }

  destroy(): void {
    this.generation += 1;
    this.registry.delete(this);
  }
}
