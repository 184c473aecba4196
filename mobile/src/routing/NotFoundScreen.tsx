import { useTranslation } from 'react-i18next';
import { Link } from 'react-router';
import { i18n } from '@/i18n';

/** The router's screen for a path that matches no route; it may show before any start-up sequence has run. */
export function NotFoundScreen() {
  const { t, ready } = useTranslation('translation', { i18n, useSuspense: false });
  if (!ready) return null;
  return (
    <main className="route-not-found" data-testid="route-not-found">
      <h1>{t('routing.notFound.title')}</h1>
      <Link to="/">{t('routing.notFound.home')}</Link>
    </main>
  );
}
