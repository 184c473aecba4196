import { useParams } from 'react-router';
import { BookAccessGate } from './book/accessGates';
import { BookDetailScreen } from './book/BookDetailScreen';

/** The book route ("/book/<id>") and its settings route: the book screen inside the book's gate. */
export function BookRoute({ initialSettings = false }: { initialSettings?: boolean }) {
  const { bookId = '' } = useParams();
  return (
    <BookAccessGate key={bookId} bookId={bookId}>
      <BookDetailScreen bookId={bookId} initialSettings={initialSettings} />
    </BookAccessGate>
  );
}
