import { BookRoute } from '@/library/BookRoute';
import { BookConnectedResources } from '@/resources/panel';

const connectedResources = (bookId: string) => <BookConnectedResources bookId={bookId} />;

/** "/book/<id>/settings": the book screen with its menu open, behind the book's gate. */
export default function BookSettingsRoute() {
  return <BookRoute initialSettings connectedResources={connectedResources} />;
}
