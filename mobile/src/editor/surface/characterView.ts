import type { Node as ProseNode } from 'prosemirror-model';
import type { NodeView } from 'prosemirror-view';
import { characterCropFrame, defaultCharacterCrop, normalizeCharacterAlias } from '@/editor/renderer';
import type { BookCharacter } from '@/records';
import { acceptedImageUrl } from './imageView';

/** Side of a speaker's portrait in the text, in px. */
const PORTRAIT = 36;

/** Answers a URL the page may show for a picture source, or null. */
export type ImageResolver = (source: string) => Promise<string | null>;

/** What a speaker's view needs of its surface. */
export interface CharacterViewPorts {
  characters(): readonly BookCharacter[];
  resolveImage?: ImageResolver;
}

const aliasKey = (alias: string) => normalizeCharacterAlias(alias).toLowerCase();

/** The book character whose alias or former alias is `alias`, compared NFC and lower case. */
export function characterOfAlias(characters: readonly BookCharacter[], alias: string): BookCharacter | undefined {
  const key = aliasKey(alias);
  return characters.find((character) => [character.alias, ...(character.previousAliases ?? [])].some((used) => aliasKey(used) === key));
}

/**
 * Fills `element` with the speaker `alias` names: a round portrait (the illustration once it resolves, else a
 * placeholder) and the name, or "(:alias)" when no character answers to it. Portrait-only leaves the name out
 * when a character matches. The answer stops a portrait still loading from being placed.
 */
export function presentProseCharacter(
  element: HTMLElement, alias: string, characters: readonly BookCharacter[], resolveImage?: ImageResolver, portraitOnly = false,
): () => void {
  let live = true;
  const character = characterOfAlias(characters, alias);
  element.contentEditable = 'false';
  element.dataset.characterAlias = alias;
  element.setAttribute('aria-label', character?.name ?? alias);
  if (character === undefined) {
    element.replaceChildren(document.createTextNode(`(:${alias})`));
    return () => undefined;
  }
  const portrait = document.createElement('span');
  portrait.dataset.characterPortrait = character.id;
  portrait.setAttribute('role', 'img');
  portrait.setAttribute('aria-label', character.name);
  portrait.style.cssText = `position:relative;display:inline-grid;place-items:center;overflow:hidden;width:${PORTRAIT}px;height:${PORTRAIT}px;`
    + 'border-radius:50%;margin-inline-end:6px;font-size:18px;background:var(--surface-container, #ece9f0);flex:none;vertical-align:middle';
  portrait.textContent = '●';
  if (portraitOnly) element.replaceChildren(portrait);
  else element.replaceChildren(portrait, document.createTextNode(character.name));
  const id = character.illustrationAttachmentId;
  if (id !== undefined && resolveImage !== undefined) {
    void resolveImage(`attachment:${id}`).then((url) => {
      if (!live || !acceptedImageUrl(url)) return;
      const image = document.createElement('img');
      image.alt = '';
      image.onload = () => {
        if (!live) return;
        const frame = characterCropFrame(PORTRAIT, image.naturalWidth, image.naturalHeight, character.illustrationCrop ?? defaultCharacterCrop);
        image.style.cssText = `position:absolute;max-width:none;left:${frame.left}px;top:${frame.top}px;width:${frame.width}px;height:${frame.height}px`;
        portrait.replaceChildren(image);
      };
      image.src = url;
    }, () => undefined);
  }
  return () => {
    live = false;
  };
}

/**
 * A speaker token in the text: the character's round portrait and name, or "(:alias)" when no character of
 * the book answers to it. Not editable; presented again whenever the book's characters change.
 */
export class CharacterView implements NodeView {
  readonly dom: HTMLElement;
  private alias: string;
  private stop: () => void = () => undefined;

  constructor(node: ProseNode, private readonly ports: CharacterViewPorts, private readonly registry: Set<CharacterView>) {
    this.alias = String(node.attrs.alias);
    this.dom = document.createElement('span');
    this.dom.style.cssText = 'display:inline-flex;align-items:center;vertical-align:middle';
    registry.add(this);
    this.present();
  }

  /** Shows the character that answers to the alias now. */
  present(): void {
    this.stop();
    this.stop = presentProseCharacter(this.dom, this.alias, this.ports.characters(), this.ports.resolveImage);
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
    this.stop();
    this.registry.delete(this);
  }
}
