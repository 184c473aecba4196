// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { proseSchema } from '@/editor/prose/schema';
import type { BookCharacter } from '@/records';
import { CharacterView, characterOfAlias } from './characterView';

const ann: BookCharacter = { id: 'ann', name: 'Ann Lee', alias: 'Anna', previousAliases: ['Ann'] };

describe('speakers in the text', () => {
  it.each([
    ['the alias', 'Anna', 'ann'],
    ['a former alias, so older lines keep the portrait', 'ann', 'ann'],
    ['another normalisation form and case', 'ANNA'.normalize('NFD'), 'ann'],
    ['nobody', 'bo', undefined],
  ])('finds the character by %s', (_name, alias, id) => {
    expect(characterOfAlias([ann], alias)?.id).toBe(id);
  });

  it('shows "(:alias)" until a character answers, then the portrait and name; a removed view is forgotten', () => {
    let characters: readonly BookCharacter[] = [];
    const views = new Set<CharacterView>();
    const view = new CharacterView(proseSchema.nodes.character.create({ alias: 'Ann' }), { characters: () => characters }, views);
    expect(view.dom.textContent).toBe('(:Ann)');
    expect(view.dom.contentEditable).toBe('false');
    characters = [ann];
    for (const each of views) each.present();
    expect(view.dom.textContent).toBe('●Ann Lee');
    expect(view.dom.querySelector('[data-character-portrait="ann"]')?.getAttribute('aria-label')).toBe('Ann Lee');
    expect(view.ignoreMutation()).toBe(true);
    view.destroy();
    expect(views.size).toBe(0);
  });
});
