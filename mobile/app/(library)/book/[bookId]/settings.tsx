import { BookRoute } from '@/library/BookRoute';
import { renderBookConnectedResources } from '@/resources/panel';

/** "/book/<id>/settings": the book screen with its menu open, behind the book's gate. */
export default function BookSettingsRoute() {
  return <BookRoute initialSettings connectedResources={renderBookConnectedResources} />;
}
