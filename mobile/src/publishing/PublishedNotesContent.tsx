// The list of published notes: five rows in the personal page, all of them on their own screen.
import { useTranslation } from 'react-i18next';
import { Link } from 'react-router';
import { AppText } from '@/kit/AppText';
import { Icon } from '@/kit/Icon';
import { ScreenState } from '@/kit/StateNotice';
import { useThemeColors } from '@/kit/useThemeColors';
import { routes } from '@/routing/routes';
import type { ListedShare, PublicationsModel } from '@/sharing';
import { publicationsQueryState } from './PublicPublishing';
import { selectPublished } from './publishedOrder';
import { ShareLinkActions } from './ShareLinkActions';
import { StopPublishing } from './StopPublishing';

export function PublishedNotesContent({ model, inline = false, limit, items, searching = false }: {
  model: PublicationsModel;
  inline?: boolean;
  limit?: number;
  items?: readonly ListedShare[];
  searching?: boolean;
}) {
  const { t, i18n } = useTranslation();
  const colors = useThemeColors();
  const sorted = items ? [...items] : selectPublished(model.items, '', 'recent', i18n.language);
  const rows = limit === undefined ? sorted : sorted.slice(0, limit);
  const queryState = publicationsQueryState(model, t);
  const settled = model.query.data !== undefined && !model.query.isError;
  return (
    <div data-testid="published-notes" style={{ display: 'flex', flexDirection: 'column', gap: 12 }}>
      {limit !== undefined ? (
        <div style={{ display: 'flex', justifyContent: 'space-between', alignItems: 'center', gap: 12 }}>
          <AppText style={{ fontSize: 13, color: colors.onSurfaceVariant }}>{rows.length === 0 && settled ? t('publishedNotes.empty') : ''}</AppText>
          <Link to={routes.publications} style={{ color: colors.primary, fontSize: 13 }}>{t('my.collection.all')}</Link>
        </div>
      ) : (
        <AppText as="p" style={{ fontSize: 14, color: colors.onSurfaceVariant }}>{t('publishedNotes.description')}</AppText>
      )}
      <div style={{ maxHeight: inline ? undefined : 440, overflowY: inline ? undefined : 'auto', display: 'flex', flexDirection: 'column', gap: 8 }}>
        {queryState ?? (rows.length === 0 && limit === undefined ? (
          searching
            ? <ScreenState kind="empty" compact title={t('search.noResults')} />
            : <ScreenState kind="empty" compact icon="public" title={t('publishedNotes.empty')} description={t('publishedNotes.emptyDescription')} />
        ) : rows.map((share) => (
          <div key={share.id} data-testid="published-note" style={{ display: 'flex', gap: 12, padding: 12, borderRadius: 12, background: colors.surfaceContainerLow, alignItems: 'flex-start' }}>
            <Icon name="public" size={18} color={colors.primary} />
            <div style={{ display: 'flex', flexDirection: 'column', gap: 6, flex: 1, minWidth: 0 }}>
              <AppText style={{ fontSize: 15 }}>{share.descriptor?.title || t('publishedNotes.unknown')}</AppText>
              {share.descriptor?.bookTitle ? <AppText style={{ fontSize: 12, color: colors.onSurfaceVariant }}>{share.descriptor.bookTitle}</AppText> : null}
              <ShareLinkActions model={model} share={share} />
            </div>
            <StopPublishing model={model} shareId={share.id} />
          </div>
        )))}
      </div>
      {model.message ? <AppText role="status" aria-live="polite" style={{ fontSize: 13, color: colors.onSurfaceVariant }}>{model.message}</AppText> : null}
    </div>
  );
}
