import { BookRoute } from '@/library/BookRoute';

/** "/book/<id>": the book screen behind the book's gate. */
export default function BookScreenRoute() {
  return <BookRoute />;
}
