import { useTranslation } from 'react-i18next';
import { AppText } from '@/kit/AppText';
import { useThemeColors } from '@/kit/useThemeColors';
import { BottomSheet } from '@/overlay/Modal';
import { BookCover } from '../covers/BookCover';
import { BookShape } from '../covers/BookShape';
import type { HomeBook } from '../homeContent';
import { useHomeQuery } from '../home/useHome';

/**
 * "reading.chooseBook": the books that are not locked now, each with its count, the current one marked;
 * choosing the current book just closes. "reading.noBooks" when there are none.
 */
export function BookPickerSheet({ visible, books, lockedBookIds, currentBookId, busy = false, onChoose, onClose }: {
  visible: boolean;
  books: readonly HomeBook[];
  /** Books with a PIN that are not unlocked now. */
  lockedBookIds: ReadonlySet<string>;
  currentBookId?: string;
  busy?: boolean;
  onChoose(bookId: string): void;
  onClose(): void;
}) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const open = books.filter((book) => !lockedBookIds.has(book.id));
  // The screen behind may have read only its own book's documents; the home content counts every book's.
  const counted = useHomeQuery(visible).query.data?.books;
  const countOf = (book: HomeBook) => counted?.find((entry) => entry.id === book.id)?.documentCount ?? book.documentCount;
  return (
    <BottomSheet visible={visible} title={t('reading.chooseBook')} onClose={onClose} dismissible={!busy}>
      {open.length === 0 ? <AppText as="p" style={{ color: colors.onSurfaceVariant }}>{t('reading.noBooks')}</AppText> : (
        <ul style={{ listStyle: 'none', margin: 0, padding: 0, display: 'flex', flexDirection: 'column', gap: 4 }} data-testid="book-picker">
          {open.map((book) => {
            const current = book.id === currentBookId;
            return (
              <li key={book.id}>
                <button type="button" disabled={busy} aria-current={current ? 'true' : undefined} onClick={() => (current ? onClose() : onChoose(book.id))}
                  style={{ display: 'flex', alignItems: 'center', gap: 12, width: '100%', padding: 8, borderRadius: 10, cursor: 'pointer', textAlign: 'left',
                    border: `1px solid ${current ? colors.primary : colors.outlineVariant}`, background: colors.surface }}>
                  <BookShape width={32}><BookCover coverAttachmentId={book.coverAttachmentId} /></BookShape>
                  <span style={{ flex: 1, minWidth: 0, display: 'flex', flexDirection: 'column' }}>
                    <AppText className="text-sm" style={{ fontWeight: 600, color: colors.onSurface }}>{book.title}</AppText>
                    <AppText className="text-xs" style={{ color: colors.onSurfaceVariant }}>{t('library.book.documentCount', { count: countOf(book) })}</AppText>
                  </span>
                  {current ? <AppText className="text-xs" style={{ color: colors.primary }}>{t('reading.currentBook')}</AppText> : null}
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </BottomSheet>
  );
}
