import type { ReactNode } from 'react';
import { useParams } from 'react-router';
import { BookAccessGate } from './book/accessGates';
import { BookDetailScreen } from './book/BookDetailScreen';

/** The book route ("/book/<id>") and its settings route: the book screen inside the book's gate. */
export function BookRoute({ initialSettings = false, connectedResources }: {
  initialSettings?: boolean;
  /** The book's resources section; the resources screens sit above the library, so the route hands it in. */
  connectedResources?: (bookId: string) => ReactNode;
}) {
  const { bookId = '' } = useParams();
  return (
    <BookAccessGate key={bookId} bookId={bookId}>
      <BookDetailScreen bookId={bookId} initialSettings={initialSettings} connectedResources={connectedResources?.(bookId)} />
    </BookAccessGate>
  );
}
