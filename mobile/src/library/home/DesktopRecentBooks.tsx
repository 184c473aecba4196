import { useTranslation } from 'react-i18next';
import { AppText } from '@/kit/AppText';
import { useThemeColors } from '@/kit/useThemeColors';
import { useAppClock } from '@/lifecycle/appClock';
import { BookCover } from '../covers/BookCover';
import { BookShape } from '../covers/BookShape';
import { formatMonthDay } from '../dates';
import type { HomeBook } from '../homeContent';
import { activityLabel, activityOpacity, sidebarRecentBooks } from './recentBooks';

/** The sidebar's recently opened books: cover, title and relative activity; the covers of older ones fade, their words stay readable. */
export function DesktopRecentBooks({ books, collapsed, currentBookId, onOpen }: {
  books: readonly HomeBook[];
  collapsed: boolean;
  currentBookId?: string;
  onOpen(bookId: string): void;
}) {
  const { t, i18n } = useTranslation();
  const colors = useThemeColors();
  const now = useAppClock().getTime();
  const listed = sidebarRecentBooks(books, collapsed);
  if (listed.length === 0) return null;
  return (
    <ul aria-label={t('navigation.sidebar.recentBooks')} data-testid="sidebar-recent-books" style={{ listStyle: 'none', margin: 0, padding: 0, display: 'flex', flexDirection: 'column', gap: 4 }}>
      {listed.map((book) => {
        const time = Date.parse(book.updatedAt);
        const current = book.id === currentBookId;
        const label = activityLabel(time, now);
        const activity = label.key === 'date' ? formatMonthDay(time, i18n.resolvedLanguage)
          : t(`navigation.sidebar.${label.key}`, 'count' in label ? { count: label.count } : {});
        return (
          <li key={book.id}>
            <button type="button" aria-current={current ? 'page' : undefined} aria-label={book.title} onClick={() => onOpen(book.id)}
              style={{ display: 'flex', alignItems: 'center', gap: 10, width: '100%', padding: 6, border: 'none', borderRadius: 8, cursor: 'pointer', textAlign: 'left',
                background: current ? 'var(--color-surface-variant, #eee)' : 'transparent' }}>
              <span style={{ display: 'flex', opacity: activityOpacity(time, now, current) }}>
                <BookShape width={collapsed ? 32 : 28}><BookCover coverAttachmentId={book.coverAttachmentId} /></BookShape>
              </span>
              {collapsed ? null : (
                <span style={{ minWidth: 0, display: 'flex', flexDirection: 'column' }}>
                  <AppText className="text-sm" style={{ color: colors.onSurface, overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' }}>{book.title}</AppText>
                  <AppText className="text-xs" style={{ color: colors.onSurfaceVariant }}>{t('navigation.sidebar.bookActivity', { activity })}</AppText>
                </span>
              )}
            </button>
          </li>
        );
      })}
    </ul>
  );
}
