import { useTranslation } from 'react-i18next';
import { AppText } from '@/kit/AppText';
import { IconButton } from '@/kit/Button';
import { SegmentedControl } from '@/kit/SegmentedControl';
import { TextField } from '@/kit/TextField';
import { useThemeColors } from '@/kit/useThemeColors';
import { useAppClock } from '@/lifecycle/appClock';
import { BookCover } from '../covers/BookCover';
import { BookShape } from '../covers/BookShape';
import { formatHomeDate } from '../dates';
import type { HomeBook } from '../homeContent';
import type { DocumentSort } from './selectDocuments';

/** The writing types present in a list, with their counts, in order of first appearance. */
export function typeCounts(documents: readonly { writingType?: string }[]): [string, number][] {
  const counts = new Map<string, number>();
  for (const document of documents) {
    const type = document.writingType ?? 'blank';
    counts.set(type, (counts.get(type) ?? 0) + 1);
  }
  return [...counts];
}

/** The top of the book's list: cover, title, description, counts and date; sort, type chips and search. */
export function BookListHeader({ book, description, listedCount, sort, onSort, types, typeFilter, onTypeFilter, search, onSearch, onCover }: {
  book: HomeBook;
  description: string;
  listedCount: number;
  sort: DocumentSort;
  onSort(sort: DocumentSort): void;
  types: readonly [string, number][];
  typeFilter: string | null;
  onTypeFilter(type: string | null): void;
  search: string;
  onSearch(text: string): void;
  onCover(): void;
}) {
  const { t, i18n } = useTranslation();
  const colors = useThemeColors();
  const now = useAppClock();
  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 16 }}>
      <div style={{ display: 'flex', gap: 20, alignItems: 'flex-end' }}>
        <div style={{ position: 'relative', width: 120, flexShrink: 0 }}>
          <button type="button" aria-label={t('reading.imageActions')} onClick={onCover} style={{ padding: 0, border: 'none', background: 'none', cursor: 'pointer', width: '100%' }}>
            <BookShape testId="book-detail-cover"><BookCover coverAttachmentId={book.coverAttachmentId} coverUri={book.coverUri} /></BookShape>
          </button>
          <IconButton icon="camera" iconSize={18} accessibilityLabel={t('library.book.changeCover')} onPress={onCover}
            style={{ position: 'absolute', right: -8, bottom: -8, background: colors.surface, border: `1px solid ${colors.outlineVariant}`, minWidth: 36, minHeight: 36 }} />
        </div>
        <div style={{ minWidth: 0, display: 'flex', flexDirection: 'column', gap: 4 }}>
          <AppText as="h1" role="heading" className="text-2xl" data-testid="book-title" style={{ fontWeight: 700, color: colors.onSurface }}>{book.title}</AppText>
          {description ? <AppText as="p" style={{ color: colors.onSurfaceVariant }}>{description}</AppText> : null}
          <AppText className="text-xs" style={{ color: colors.onSurfaceVariant }}>
            {`${t('library.book.documentCount', { count: book.documentCount })} · ${t('library.home.lastEdited', { date: formatHomeDate(book.updatedAt, i18n.resolvedLanguage, now) })}`}
          </AppText>
        </div>
      </div>
      <div style={{ display: 'flex', alignItems: 'center', gap: 8, flexWrap: 'wrap' }}>
        <AppText as="h2" role="heading" className="text-base" style={{ fontWeight: 600, color: colors.onSurface }}>{t('library.book.documentList')}</AppText>
        <AppText className="text-xs" style={{ color: colors.onSurfaceVariant }}>{t('library.groups.itemCount', { count: listedCount })}</AppText>
        <div style={{ flex: 1 }} />
        <SegmentedControl<DocumentSort> value={sort} compact label={t('library.book.sortLabel')} onChange={onSort}
          options={[
            { value: 'manuscript', label: t('reading.chapters.order') },
            { value: 'recent', label: t('library.sort.recentlyEdited') },
            { value: 'title', label: t('library.sort.byTitle') },
            { value: 'type', label: t('documentList.byType') },
          ]} />
      </div>
      {sort === 'type' ? (
        <div role="group" aria-label={t('documentList.byType')} style={{ display: 'flex', gap: 8, flexWrap: 'wrap' }}>
          {types.map(([type, count]) => (
            <button key={type} type="button" aria-pressed={typeFilter === type} onClick={() => onTypeFilter(typeFilter === type ? null : type)}
              style={{ padding: '6px 12px', borderRadius: 9999, cursor: 'pointer', border: `1px solid ${colors.outline}`,
                background: typeFilter === type ? colors.primary : colors.surface, color: typeFilter === type ? colors.onPrimary : colors.onSurface }}>
              {`${t(`writingTypes.types.${type}.title`)} ${count}`}
            </button>
          ))}
        </div>
      ) : null}
      <TextField label={t('library.book.searchPlaceholder')} hideLabel prefixIcon="search" value={search} onChangeText={onSearch}
        placeholder={t('library.book.searchPlaceholder')} />
    </div>
  );
}
