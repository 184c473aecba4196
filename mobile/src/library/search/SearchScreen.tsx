import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { ScreenHeader } from '@/kit/headers';
import { TextField } from '@/kit/TextField';
import { ScrollScreen } from '@/layout/Screen';
import { useScreenActivity } from '@/monitoring/useScreenActivity';
import { searchResultPath } from './openSearchResult';
import { SearchResultRow } from './SearchResultRow';
import { SearchStates } from './SearchStates';
import { useLibrarySearch } from './useLibrarySearch';

/** The library search as a screen: a focused field and one list of books and writing, searched at once. */
export function SearchScreen() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  useScreenActivity('search');
  const search = useLibrarySearch(0);
  return (
    <ScrollScreen testId="search-screen" contentStyle={{ padding: 24, gap: 16, boxSizing: 'border-box' }}>
      <ScreenHeader title={t('search.title')} />
      <TextField label={t('search.title')} hideLabel prefixIcon="search" placeholder={t('search.placeholder')} autoFocus
        value={search.query} onChangeText={search.setQuery} />
      <div role="list" style={{ display: 'flex', flexDirection: 'column', gap: 2 }}>
        <SearchStates search={search}>
          {search.items.map((item) => (
            <div role="listitem" key={`${item.entityType}:${item.id}`}>
              <SearchResultRow item={item} labelled onOpen={() => navigate(searchResultPath(item))} />
            </div>
          ))}
        </SearchStates>
      </div>
    </ScrollScreen>
  );
}
