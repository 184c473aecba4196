import { describe, expect, it } from 'vitest';
import {
  type Book,
  type BookCharacter,
  assertBook,
  assertBookCharacters,
  bookPayload,
  movedBookPayload,
  recoveredBookPayload,
  restoredBookPayload,
} from './book';

const character = (id: string, more: Record<string, unknown> = {}): BookCharacter => ({
  id,
  name: `Name ${id}`,
  alias: `alias${id}`,
  ...more,
});

const book = (more: Partial<Record<keyof Book, unknown>> = {}): Book =>
  ({
    id: 'b1',
    title: 'Book',
    createdAt: '2026-01-01T00:00:00.000Z',
    updatedAt: '2026-01-01T00:00:00.000Z',
    ...more,
  }) as Book;

describe('book check', () => {
  const many = (n: number) => Array.from({ length: n }, (_, i) => character(String(i)));
  it.each<[string, Partial<Record<keyof Book, unknown>>, string | undefined]>([
    ['a minimal book', {}, undefined],
    ['200 characters and a plan', { characters: many(200), chapterPlan: { order: ['a', 'b'], unnumbered: [] } }, undefined],
    ['201 characters', { characters: many(201) }, 'Invalid book characters'],
    ['characters that are not a list', { characters: {} }, 'Invalid book characters'],
    // The plan is checked before the characters and before the book's own fields.
    ['a plan repeating an id', { chapterPlan: { order: ['a', 'a'], unnumbered: [] }, characters: 'x', id: '' }, 'Invalid chapter plan'],
    ['a plan with a blank entry', { chapterPlan: { order: [], unnumbered: [' '] } }, 'Invalid chapter plan'],
    ['a plan missing a list', { chapterPlan: { order: [] } }, 'Invalid chapter plan'],
    ['bad characters before a blank id', { characters: [character('a', { name: ' ' })], id: '' }, 'Invalid book character'],
    ['a blank id', { id: '  ', title: '' }, 'Book id is required'],
    ['a blank title', { title: ' \n', createdAt: '' }, 'Book title is required'],
    ['a missing creation time', { createdAt: '' }, 'Book timestamps are required'],
    ['a missing update time', { updatedAt: undefined }, 'Book timestamps are required'],
  ])('%s', (_, change, message) => {
    const run = () => assertBook(book(change));
    if (message === undefined) expect(run).not.toThrow();
    else expect(run).toThrow(new Error(message));
  });
});

describe('book characters check', () => {
  const long = (n: number) => 'x'.repeat(n);
  it.each<[string, unknown[], string | undefined]>([
    ['valid characters with every optional field', [character('a', { previousAliases: ['old'], illustrationAttachmentId: long(128), illustrationCrop: { zoom: 6, x: 0, y: 1 }, colour: 'red' })], undefined],
    ['a name of 80 code units', [character('a', { name: long(80) })], undefined],
    ['an alias of 40 code points made of astral characters', [character('a', { alias: '😀'.repeat(40) })], undefined],
    ['an item that is not an object', ['a'], 'Invalid book character'],
    ['an empty id', [character('')], 'Invalid book character'],
    ['a name of 81 code units', [character('a', { name: long(81) })], 'Invalid book character'],
    ['an alias of 41 code points', [character('a', { alias: long(41) })], 'Invalid book character'],
    ['an empty alias', [character('a', { alias: '' })], 'Invalid book character'],
    ['an alias with a blank inside', [character('a', { alias: 'two words' })], 'Invalid book character'],
    ['an alias with a colon', [character('a', { alias: 'a:b' })], 'Invalid book character'],
    ['an alias with a parenthesis', [character('a', { alias: 'a(b' })], 'Invalid book character'],
    ['an empty illustration id', [character('a', { illustrationAttachmentId: '' })], 'Invalid book character'],
    ['an illustration id of 129 code units', [character('a', { illustrationAttachmentId: long(129) })], 'Invalid book character'],
    ['a crop with zoom 0.5', [character('a', { illustrationCrop: { zoom: 0.5, x: 0, y: 0 } })], 'Invalid character crop'],
    ['a crop outside the picture', [character('a', { illustrationCrop: { zoom: 1, x: 1.1, y: 0 } })], 'Invalid character crop'],
    ['a crop with an infinite value', [character('a', { illustrationCrop: { zoom: 1, x: 0, y: Infinity } })], 'Invalid character crop'],
    ['a bad alias before a bad crop', [character('a', { alias: '', illustrationCrop: 1 })], 'Invalid book character'],
    ['previous aliases not a list', [character('a', { previousAliases: 'old' })], 'Invalid character previous aliases'],
    ['a previous alias with a space', [character('a', { previousAliases: ['o ld'] })], 'Invalid character previous aliases'],
    ['a repeated id', [character('a'), character('a', { alias: 'other' })], 'Duplicate book character'],
    ['an alias repeated in another case', [character('a', { alias: 'Kim' }), character('b', { previousAliases: ['kIM'] })], 'Duplicate book character'],
    ['a character repeating its own alias', [character('a', { alias: 'Kim', previousAliases: ['kim'] })], 'Duplicate book character'],
    ['aliases equal after NFC', [character('a', { alias: 'Cafe\u0301' }), character('b', { alias: 'Café' })], 'Duplicate book character'],
    ['a crop error of a later character after a clean one', [character('a'), character('b', { illustrationCrop: { zoom: 7, x: 0, y: 0 } })], 'Invalid character crop'],
  ])('%s', (_, characters, message) => {
    const run = () => assertBookCharacters(characters);
    if (message === undefined) expect(run).not.toThrow();
    else expect(run).toThrow(new Error(message));
  });
});

describe('book payloads', () => {
  const full = book({
    description: undefined,
    coverAttachmentId: 'c'.repeat(64),
    characters: [character('a')],
    chapterPlan: { order: ['d1'], unnumbered: [] },
  });
  it.each([
    ['a save', bookPayload(full), '{"title":"Book","description":"","coverAttachmentId":"' + 'c'.repeat(64) + '","characters":[{"id":"a","name":"Name a","alias":"aliasa"}],"chapterPlan":{"order":["d1"],"unnumbered":[]}}'],
    ['a bare save', bookPayload(book({ description: 'About' })), '{"title":"Book","description":"About"}'],
    ['a move', movedBookPayload(full), '{"characters":[{"id":"a","name":"Name a","alias":"aliasa"}],"chapterPlan":{"order":["d1"],"unnumbered":[]},"title":"Book","description":"","coverAttachmentId":"' + 'c'.repeat(64) + '"}'],
    ['a restore', restoredBookPayload(full), '{"title":"Book","description":"","coverAttachmentId":"' + 'c'.repeat(64) + '"}'],
    ['a recovery', recoveredBookPayload({ recoveredFromBookId: 'x', title: 'T', description: '' }, 'b1'), '{"title":"T","description":"","recoveredFromBookId":"b1"}'],
  ])('%s keeps its key order', (_, payload, json) => {
    expect(JSON.stringify(payload)).toBe(json);
  });
});
