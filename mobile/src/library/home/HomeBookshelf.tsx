import { type RefObject, useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { CoachmarkTarget } from '@/coachmarks/CoachmarkTarget';
import { AppText } from '@/kit/AppText';
import { IconButton } from '@/kit/Button';
import { Icon } from '@/kit/Icon';
import { SegmentedControl } from '@/kit/SegmentedControl';
import { useThemeColors } from '@/kit/useThemeColors';
import { resolveBookshelfColumns, resolveDesktopBookshelfColumns } from '@/kit/viewportSpacing';
import { useDesktopLayout } from '@/layout/responsiveLayout';
import { appLocale } from '../dates';
import { newestFirst, type HomeBook } from '../homeContent';
import { useElementWidth } from '../useElementWidth';
import { HomeBookCard } from './HomeBookCard';

/** The shelf orders: by activity (newest first) or by title. */
export type ShelfSort = 'recent' | 'title';

/** The books in shelf order. */
export function sortShelf(books: readonly HomeBook[], sort: ShelfSort, language: string): HomeBook[] {
  if (sort === 'title') {
    const collator = new Intl.Collator(language);
    return [...books].sort((a, b) => collator.compare(a.title, b.title));
  }
  return [...books].sort(newestFirst);
}

const NARROW_SHELF_WIDTH = 640;
/** Books the shelf draws at first, and how many more each time the writer scrolls near its end. */
export const SHELF_PAGE = 24;
/** How far below the window the shelf's end may be when the next books are drawn. */
const SHELF_AHEAD = '600px';

/**
 * How many of `total` books to draw: a page at first, a page more whenever `end` comes within reach of the
 * window. Where the browser cannot tell (no IntersectionObserver), all of them.
 */
function useShownCount(total: number, end: RefObject<HTMLElement | null>): number {
  const observable = typeof IntersectionObserver === 'function';
  const [shown, setShown] = useState(SHELF_PAGE);
  useEffect(() => {
    const node = end.current;
    if (!observable || node === null || shown >= total) return undefined;
    // Observing anew after each page answers at once while the end is still in reach.
    const observer = new IntersectionObserver((entries) => {
      if (entries.some((entry) => entry.isIntersecting)) setShown((count) => count + SHELF_PAGE);
    }, { rootMargin: SHELF_AHEAD });
    observer.observe(node);
    return () => observer.disconnect();
  }, [end, observable, shown, total]);
  return observable ? Math.min(shown, total) : total;
}

/**
 * The home bookshelf: header with export-all and count, the sort, rows of books and the new-book card. The
 * rows are drawn a page at a time as the writer scrolls towards them.
 */
export function HomeBookshelf({ books, active, exporting, onExportAll, onCreate }: {
  books: readonly HomeBook[];
  active: boolean;
  exporting: boolean;
  onExportAll(): void;
  onCreate(): void;
}) {
  const { t, i18n } = useTranslation();
  const colors = useThemeColors();
  const desktop = useDesktopLayout();
  const [sort, setSort] = useState<ShelfSort>('recent');
  const [shelf, width] = useElementWidth<HTMLDivElement>();
  const language = appLocale(i18n.resolvedLanguage);
  const sorted = useMemo(() => sortShelf(books, sort, language), [books, sort, language]);
  const end = useRef<HTMLDivElement>(null);
  const shown = useShownCount(sorted.length, end);
  const usable = desktop ? width : Math.min(width, NARROW_SHELF_WIDTH);
  const columns = usable <= 0 ? 3 : desktop ? resolveDesktopBookshelfColumns(usable, false) : resolveBookshelfColumns(usable, true);
  return (
    <section aria-label={t('library.home.myBooks')} data-testid="home-bookshelf" style={{ display: 'flex', flexDirection: 'column', gap: 16 }}>
      <div style={{ display: 'flex', alignItems: 'center', gap: 8 }}>
        <AppText as="h2" role="heading" className="text-lg" style={{ fontWeight: 600, color: colors.onSurface }}>{t('library.home.myBooks')}</AppText>
        <AppText className="text-xs" style={{ color: colors.onSurfaceVariant }}>{t('library.home.bookCount', { count: books.length })}</AppText>
        <IconButton icon="file-export" accessibilityLabel={t('library.home.exportAll')} disabled={exporting} onPress={onExportAll} iconSize={20} />
        <div style={{ flex: 1 }} />
        <SegmentedControl<ShelfSort> value={sort} onChange={setSort} compact label={t('library.home.sortLabel')}
          options={[{ value: 'recent', label: t('library.sort.recentlyEdited') }, { value: 'title', label: t('library.sort.byTitle') }]} />
      </div>
      {books.length === 0 ? <AppText as="p" style={{ color: colors.onSurfaceVariant }}>{t('home.emptyBooks')}</AppText> : null}
      <div ref={shelf} style={{ width: '100%', maxWidth: desktop ? undefined : NARROW_SHELF_WIDTH }}>
        <div style={{ display: 'grid', gridTemplateColumns: `repeat(${columns}, minmax(0, 1fr))`, gap: 16 }}>
          {sorted.slice(0, shown).map((book) => <HomeBookCard key={book.id} book={book} active={active} />)}
          <CoachmarkTarget id="home.create">
            <button type="button" onClick={onCreate} data-testid="home-new-book"
              style={{ width: '100%', aspectRatio: '3 / 4', borderRadius: 12, border: `1px dashed ${colors.outline}`, background: colors.surfaceContainerLow,
                display: 'flex', flexDirection: 'column', alignItems: 'center', justifyContent: 'center', gap: 8, cursor: 'pointer' }}>
              <Icon name="plus" size={28} color={colors.onSurfaceVariant} />
              <AppText className="text-sm" style={{ color: colors.onSurfaceVariant }}>{t('library.home.newBook')}</AppText>
            </button>
          </CoachmarkTarget>
        </div>
        <div ref={end} aria-hidden="true" />
      </div>
    </section>
  );
}
