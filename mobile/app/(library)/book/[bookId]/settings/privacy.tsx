import { BookPrivacyScreen } from '@/security';

/** "/book/<id>/settings/privacy": sets, changes or removes the book's PIN. */
export default function BookPrivacyRoute() {
  return <BookPrivacyScreen />;
}
