import { BookRoute } from '@/library/BookRoute';
import { BookConnectedResources } from '@/resources/panel';

const connectedResources = (bookId: string) => <BookConnectedResources bookId={bookId} />;

/** "/book/<id>": the book screen behind the book's gate, with the book's resources. */
export default function BookScreenRoute() {
  return <BookRoute connectedResources={connectedResources} />;
}
