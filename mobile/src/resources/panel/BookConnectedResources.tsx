import { useMemo } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { AppText } from '@/kit/AppText';
import { Button } from '@/kit/Button';
import { useThemeColors } from '@/kit/useThemeColors';
import { useResourceDocuments, useResources } from '@/resources/catalog';
import { routes } from '@/routing/routes';
import { bookPassword } from '@/security/stores';
import { useSync } from '@/sync';
import { ResourceList } from './ResourceList';
import { writingTypesOf } from './resourceRow';
import { connectedResources } from './visibleResources';

/** Most rows the book page lists. */
export const CONNECTED_ROWS = 10;

/** The book page's section of the resources attached to the book. */
export function BookConnectedResources({ bookId }: { bookId: string }) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const navigate = useNavigate();
  const resources = useResources(bookPassword);
  const library = useResourceDocuments(bookPassword);
  const attached = useMemo(() => connectedResources(
    resources.items, bookId, new Set(library.availableBooks.map((book) => book.id)), new Map(library.documents.map((document) => [document.id, document])),
  ), [resources.items, bookId, library.availableBooks, library.documents]);
  const writingTypes = useMemo(() => writingTypesOf(library.documents), [library.documents]);
  const { ready } = useSync();
  const loading = !ready || resources.loading || library.loading;
  return (
    <section aria-label={t('resources.title')} data-testid="book-connected-resources" style={{ display: 'flex', flexDirection: 'column', gap: 8 }}>
      {loading ? (
        <div role="progressbar" aria-busy="true" aria-label={t('reading.loading')}>
          <AppText className="text-sm" style={{ color: colors.onSurfaceVariant }}>{t('reading.loading')}</AppText>
        </div>
      ) : (
        <>
          <div style={{ display: 'flex', alignItems: 'center', gap: 8 }}>
            <AppText as="h2" style={{ flex: 1, margin: 0, fontSize: 16, fontWeight: 600 }}>{t('resourceReferences.linkedCount', { count: attached.length })}</AppText>
            <Button label={t('resourceReferences.openLibrary')} variant="ghost" size="sm" icon="storage" onPress={() => navigate(routes.bookResources(bookId))} />
          </div>
          {attached.length === 0 ? (
            <AppText className="text-sm" style={{ color: colors.onSurfaceVariant }}>{t('resourceReferences.emptyLinked')}</AppText>
          ) : (
            <ResourceList items={attached.slice(0, CONNECTED_ROWS)} compact writingTypes={writingTypes}
              onSelect={(resource) => navigate(`${routes.bookResources(bookId)}?resourceId=${encodeURIComponent(resource.id)}`)} />
          )}
        </>
      )}
    </section>
  );
}

/** The section for a book, as the book routes hand it to the book screen. */
export const renderBookConnectedResources = (bookId: string) => <BookConnectedResources bookId={bookId} />;
