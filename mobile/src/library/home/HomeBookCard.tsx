import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { AppText } from '@/kit/AppText';
import { Icon } from '@/kit/Icon';
import { useThemeColors } from '@/kit/useThemeColors';
import { routes } from '@/routing/routes';
import { useAppClock } from '@/lifecycle/appClock';
import { BookCover } from '../covers/BookCover';
import { BookShape } from '../covers/BookShape';
import { useBookCover } from '../covers/useBookCover';
import { useCoverContrast } from '../covers/useCoverContrast';
import { formatHomeDate } from '../dates';
import type { HomeBook } from '../homeContent';

/**
 * A book on the home shelf: its shape with the cover (a document icon for the list presentation), a lock
 * veil for a book with a PIN, a settings button coloured for the cover, and its title, description, count
 * and date. Pressing opens the book; the settings button opens it with its menu.
 */
export function HomeBookCard({ book, active }: { book: HomeBook; active: boolean }) {
  const { t, i18n } = useTranslation();
  const colors = useThemeColors();
  const navigate = useNavigate();
  const now = useAppClock();
  const cover = book.presentation === 'cover' ? book.coverAttachmentId : undefined;
  const uri = useBookCover(cover, { active, coverUri: book.presentation === 'cover' ? book.coverUri : undefined });
  const contrast = useCoverContrast(uri);
  return (
    <div className="home-book-card" data-testid="home-book-card" data-book-id={book.id} style={{ display: 'flex', flexDirection: 'column', gap: 8, minWidth: 0 }}>
      <div style={{ position: 'relative' }}>
        <button type="button" aria-label={book.title} onClick={() => navigate(routes.book(book.id))}
          style={{ display: 'block', width: '100%', padding: 0, border: 'none', background: 'none', cursor: 'pointer' }}>
          <BookShape>
            {book.presentation === 'list' ? (
              <div style={{ position: 'absolute', inset: 0, display: 'grid', placeItems: 'center', background: colors.surfaceContainerHigh }}>
                <Icon name="text-note" size={40} color={colors.onSurfaceVariant} />
              </div>
            ) : (
              <div style={{ position: 'absolute', inset: 0, filter: book.locked ? 'blur(40px)' : undefined }}>
                <BookCover coverUri={uri} active={active} />
              </div>
            )}
            {book.locked ? (
              <div data-testid="book-lock-overlay" style={{ position: 'absolute', inset: 0, display: 'grid', placeItems: 'center', background: 'rgba(0, 0, 0, 0.65)' }}>
                <Icon name="lock" size={28} color="#ffffff" accessibilityLabel={t('library.book.locked')} />
              </div>
            ) : null}
          </BookShape>
        </button>
        <button type="button" aria-label={t('library.book.settings')} onClick={() => navigate(routes.bookSettings(book.id))}
          style={{ position: 'absolute', top: 8, right: 8, width: 32, height: 32, borderRadius: 16, border: 'none', cursor: 'pointer',
            display: 'grid', placeItems: 'center', background: contrast.disc }}>
          <Icon name="vertical-dots" size={18} color={contrast.icon} />
        </button>
      </div>
      <AppText as="h3" role="heading" className="text-sm" style={{ fontWeight: 600, color: colors.onSurface, overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' }}>
        {book.title}
      </AppText>
      {book.description ? (
        <AppText as="p" className="text-xs" style={{ color: colors.onSurfaceVariant, overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' }}>
          {book.description}
        </AppText>
      ) : null}
      <AppText as="p" className="text-xs" style={{ color: colors.onSurfaceVariant }}>
        {`${t('library.book.documentCount', { count: book.documentCount })} · ${formatHomeDate(book.updatedAt, i18n.resolvedLanguage, now)}`}
      </AppText>
    </div>
  );
}
