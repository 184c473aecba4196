import { BookRoute } from '@/library/BookRoute';
import { renderBookConnectedResources } from '@/resources/panel';

/** "/book/<id>": the book screen behind the book's gate, with the book's resources. */
export default function BookScreenRoute() {
  return <BookRoute connectedResources={renderBookConnectedResources} />;
}
