import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { T0, useContentFixture } from '@/content/testing';
import type { BookCharacter } from '@/records';
import { CharacterError, deleteBookCharacter, saveBookCharacter, validateCharacterDraft } from './characterDraft';
import { cropSelection, updateCropSelection } from './cropGeometry';

const fixture = useContentFixture();
const PNG = Uint8Array.from(atob('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=='), (c) => c.charCodeAt(0));

async function bookWith(characters: BookCharacter[] = []) {
  const { store } = fixture();
  await store.saveBook({ id: 'book-1', title: 'Harbour', createdAt: T0, updatedAt: T0, characters });
  return store;
}

const ann: BookCharacter = { id: 'ann', name: 'Ann', alias: 'Ann' };

describe('validateCharacterDraft', () => {
  const others: BookCharacter[] = [{ id: 'bo', name: 'Bo', alias: 'bo', previousAliases: ['Captain'] }];
  it.each([
    ['a blank name', '  ', 'x', 'required'],
    ['an alias of only a colon', 'Mina', ':', 'required'],
    ['an alias with a space', 'Mina', 'mi na', 'invalidAlias'],
    ['an alias with a parenthesis', 'Mina', 'mi(na', 'invalidAlias'],
    ['an alias of 41 letters', 'Mina', 'm'.repeat(41), 'invalidAlias'],
    ['a name of 81 letters', 'n'.repeat(81), 'mina', 'invalidAlias'],
    ['another\'s alias in another case', 'Mina', 'BO', 'duplicateAlias'],
    ['another\'s former alias', 'Mina', ':captain', 'duplicateAlias'],
    ['a fresh alias after one colon', 'Mina', ':mina', undefined],
  ])('%s', (_name, name, alias, code) => {
    expect(validateCharacterDraft(name, alias, others, 'new')).toBe(code);
  });

  it('lets a character keep its own aliases', () => {
    expect(validateCharacterDraft('Bo', 'captain', others, 'bo')).toBeUndefined();
  });
});

describe('saveBookCharacter and deleteBookCharacter, on the real store', () => {
  it('stores an alias typed with a colon without it, and a new picture as the illustration without a crop', async () => {
    const store = await bookWith();
    const saved = await saveBookCharacter(store, 'book-1', {
      id: 'mina', name: ' Mina ', alias: ':mina', editing: false, removeImage: false, image: { bytes: PNG, mimeType: 'image/png' },
    });
    const book = await store.getBook('book-1');
    expect(book?.characters).toEqual([saved]);
    expect(saved).toEqual({ id: 'mina', name: 'Mina', alias: 'mina', illustrationAttachmentId: expect.stringMatching(/^[0-9a-f]{64}$/) });
    expect(await store.getAttachmentContent(saved.illustrationAttachmentId as string)).toMatchObject({ mimeType: 'image/png' });
    expect(book!.updatedAt > T0).toBe(true);
  });

  it('keeps a renamed alias as a former one, and drops it again when renamed back', async () => {
    const store = await bookWith([ann]);
    await saveBookCharacter(store, 'book-1', { id: 'ann', name: 'Ann', alias: 'Anna', editing: true, removeImage: false });
    expect((await store.getBook('book-1'))?.characters).toEqual([{ id: 'ann', name: 'Ann', alias: 'Anna', previousAliases: ['Ann'] }]);
    await saveBookCharacter(store, 'book-1', { id: 'ann', name: 'Ann', alias: 'ann', editing: true, removeImage: false });
    expect((await store.getBook('book-1'))?.characters).toEqual([{ id: 'ann', name: 'Ann', alias: 'ann', previousAliases: ['Anna'] }]);
  });

  it('refuses another character\'s former alias, and editing one that is gone or a missing book', async () => {
    const store = await bookWith([{ ...ann, alias: 'Anna', previousAliases: ['Ann'] }]);
    const refused = (promise: Promise<unknown>) => promise.then(() => 'saved', (error: CharacterError) => error.code);
    expect(await refused(saveBookCharacter(store, 'book-1', { id: 'x', name: 'X', alias: 'ann', editing: false, removeImage: false }))).toBe('duplicateAlias');
    expect(await refused(saveBookCharacter(store, 'book-1', { id: 'gone', name: 'X', alias: 'x', editing: true, removeImage: false }))).toBe('missing');
    expect(await refused(saveBookCharacter(store, 'nowhere', { id: 'x', name: 'X', alias: 'x', editing: false, removeImage: false }))).toBe('bookMissing');
    expect((await store.getBook('book-1'))?.characters).toHaveLength(1);
  });

  it('keeps the illustration and its crop when only the name changes, drops both when the picture is removed', async () => {
    const store = await bookWith();
    const { illustrationAttachmentId } = await saveBookCharacter(store, 'book-1', {
      id: 'mina', name: 'Mina', alias: 'mina', editing: false, removeImage: false, image: { bytes: PNG, mimeType: 'image/png' },
    });
    const crop = { zoom: 2, x: 0.2, y: 0.8 };
    await saveBookCharacter(store, 'book-1', { id: 'mina', name: 'Mina', alias: 'mina', editing: true, removeImage: false, crop });
    await saveBookCharacter(store, 'book-1', { id: 'mina', name: 'Mina K.', alias: 'mina', editing: true, removeImage: false, crop });
    expect((await store.getBook('book-1'))?.characters?.[0]).toEqual({ id: 'mina', name: 'Mina K.', alias: 'mina', illustrationAttachmentId, illustrationCrop: crop });
    await saveBookCharacter(store, 'book-1', { id: 'mina', name: 'Mina K.', alias: 'mina', editing: true, removeImage: true });
    expect((await store.getBook('book-1'))?.characters?.[0]).toEqual({ id: 'mina', name: 'Mina K.', alias: 'mina' });
    await deleteBookCharacter(store, 'book-1', 'mina');
    expect((await store.getBook('book-1'))?.characters).toEqual([]);
  });
});

describe('crop geometry', () => {
  it('zoom 2 on 1000 x 800 is a 400 px square placed by x and y', () => {
    expect(cropSelection(1000, 800, { zoom: 2, x: 0.5, y: 1 })).toEqual({ side: 400, x: 300, y: 400 });
  });

  it.each([
    ['moving the square is clamped inside the picture', undefined, 900, -50, { zoom: 2, x: 1, y: 0 }],
    ['a corner dragged inward stops at a sixth of the shorter side', 'br' as const, -1000, -1000, { zoom: 6, x: 0, y: 0 }],
    ['a corner dragged outward stops at the picture edge (y is 0.5 once the side fills the height)', 'br' as const, 2000, 2000, { zoom: 1, x: 0, y: 0.5 }],
    ['the top-left corner keeps the bottom-right fixed', 'tl' as const, 100, 100, { zoom: 800 / 300, x: 100 / (1000 - 300), y: 100 / (800 - 300) }],
  ])('%s', (_name, corner, dx, dy, expected) => {
    const start = cropSelection(1000, 800, { zoom: 2, x: 0, y: 0 });
    const crop = updateCropSelection(1000, 800, start, dx, dy, corner);
    expect(crop.zoom).toBeCloseTo(expected.zoom, 9);
    expect(crop.x).toBeCloseTo(expected.x, 9);
    expect(crop.y).toBeCloseTo(expected.y, 9);
  });

  it('any drag gives a crop within range whose square lies inside the picture', () => {
    fc.assert(fc.property(
      fc.integer({ min: 1, max: 3000 }), fc.integer({ min: 1, max: 3000 }),
      fc.record({ zoom: fc.double({ min: 1, max: 6, noNaN: true }), x: fc.double({ min: 0, max: 1, noNaN: true }), y: fc.double({ min: 0, max: 1, noNaN: true }) }),
      fc.double({ min: -5000, max: 5000, noNaN: true }), fc.double({ min: -5000, max: 5000, noNaN: true }),
      fc.constantFrom(undefined, 'tl', 'tr', 'bl', 'br'),
      (width, height, start, dx, dy, corner) => {
        const crop = updateCropSelection(width, height, cropSelection(width, height, start), dx, dy, corner as never);
        expect(crop.zoom).toBeGreaterThanOrEqual(1 - 1e-9);
        expect(crop.zoom).toBeLessThanOrEqual(6 + 1e-9);
        for (const value of [crop.x, crop.y]) expect(value >= -1e-9 && value <= 1 + 1e-9).toBe(true);
        const square = cropSelection(width, height, crop);
        expect(square.x + square.side).toBeLessThanOrEqual(width + 1e-6);
        expect(square.y + square.side).toBeLessThanOrEqual(height + 1e-6);
      },
    ), { numRuns: 500 });
  });
});
