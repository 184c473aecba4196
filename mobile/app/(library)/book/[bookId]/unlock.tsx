import { BookUnlockScreen } from '@/security';

/** "/book/<id>/unlock": asks for the book's PIN, then goes on to the safe `returnTo` or the book. */
export default function BookUnlockRoute() {
  return <BookUnlockScreen />;
}
