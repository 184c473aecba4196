import { useTranslation } from 'react-i18next';
import type { SearchHit } from '@/content';
import { AppText } from '@/kit/AppText';
import { Icon } from '@/kit/Icon';
import { useThemeColors } from '@/kit/useThemeColors';
import { SearchResultSnippet } from './SearchResultSnippet';

/** One search result: a book or pen icon, the optional kind label, its title and its snippet. */
export function SearchResultRow({ item, labelled = false, onOpen }: { item: SearchHit; labelled?: boolean; onOpen(item: SearchHit): void }) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const book = item.entityType === 'book';
  return (
    <button type="button" data-testid="search-result" onClick={() => onOpen(item)}
      style={{ display: 'flex', gap: 12, alignItems: 'flex-start', width: '100%', padding: '10px 8px', border: 'none', borderRadius: 10, background: 'transparent', cursor: 'pointer', textAlign: 'left' }}>
      <span style={{ paddingTop: 2 }}><Icon name={book ? 'book' : 'pen'} size={20} color={colors.onSurfaceVariant} /></span>
      <span style={{ flex: 1, minWidth: 0, display: 'flex', flexDirection: 'column', gap: 2 }}>
        {labelled ? <AppText className="text-xs" style={{ color: colors.primary }}>{t(book ? 'search.books' : 'search.documents')}</AppText> : null}
        <AppText className="text-base" data-testid="search-result-title" style={{ fontWeight: 600, color: colors.onSurface, overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' }}>
          {item.title || t('home.untitled')}
        </AppText>
        <SearchResultSnippet snippet={item.snippet} />
      </span>
    </button>
  );
}
