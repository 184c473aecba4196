import { BookPickerSheet } from '@/library/book/BookPickerSheet';
import { useHomeQuery } from '@/library/home/useHome';
import { bookPassword } from '@/security/stores';

/** The library's books to move the document to; mounted only while open, so the books are read only then. */
export function SessionBookPicker({ currentBookId, busy, onChoose, onClose }: {
  currentBookId: string;
  busy: boolean;
  onChoose(bookId: string): void;
  onClose(): void;
}) {
  const books = useHomeQuery(true).query.data?.books ?? [];
  const locked = new Set(books.filter((book) => book.locked && !bookPassword.isUnlocked(book.id)).map((book) => book.id));
  return <BookPickerSheet visible books={books} lockedBookIds={locked} currentBookId={currentBookId} busy={busy} onChoose={onChoose} onClose={onClose} />;
}
