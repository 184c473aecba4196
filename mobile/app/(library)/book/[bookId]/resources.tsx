import { useParams } from 'react-router';
import { BookAccessGate } from '@/library';
import { ResourcesScreen } from '@/resources/panel';

/** "/book/<id>/resources": one book's resources, behind the book's gate. */
export default function BookResourcesRoute() {
  const { bookId = '' } = useParams();
  return (
    <BookAccessGate key={bookId} bookId={bookId}>
      <ResourcesScreen bookId={bookId} />
    </BookAccessGate>
  );
}
