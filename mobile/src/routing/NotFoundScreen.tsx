import { useTranslation } from 'react-i18next';
import { Link } from 'react-router';

/** The router's screen for a path that matches no route. */
export function NotFoundScreen() {
  const { t } = useTranslation();
  return (
    <main className="route-not-found" data-testid="route-not-found">
      <h1>{t('routing.notFound.title')}</h1>
      <Link to="/">{t('routing.notFound.home')}</Link>
    </main>
  );
}
