import { expect, it } from 'vitest';
import { chooseWritingBook } from './NewWritingScreen';

const open = { id: 'open', locked: false };
const pinned = { id: 'pinned', locked: true };
const unlocked = { id: 'unlocked', locked: true };

it.each([
  { case: 'the requested open book', books: [pinned, open], requested: 'open', choice: { kind: 'book', bookId: 'open' } },
  { case: 'a requested book unlocked now', books: [open, unlocked], requested: 'unlocked', choice: { kind: 'book', bookId: 'unlocked' } },
  { case: 'a requested locked book is asked for, not swapped for another', books: [open, pinned], requested: 'pinned', choice: { kind: 'locked', bookId: 'pinned' } },
  { case: 'no request: the first open book', books: [pinned, open], requested: null, choice: { kind: 'book', bookId: 'open' } },
  { case: 'a request for no such book: the first open book', books: [pinned, open], requested: 'gone', choice: { kind: 'book', bookId: 'open' } },
  { case: 'only locked books', books: [pinned], requested: null, choice: { kind: 'none', booksExist: true } },
  { case: 'no books', books: [], requested: null, choice: { kind: 'none', booksExist: false } },
])('$case', ({ books, requested, choice }) => {
  expect(chooseWritingBook(books, requested, (id) => id === 'unlocked')).toEqual(choice);
});
