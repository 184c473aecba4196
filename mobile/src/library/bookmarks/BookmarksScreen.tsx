import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useScreenActivity } from '@/monitoring/useScreenActivity';
import type { BookmarkSort } from './bookmarkOrder';
import { CollectionScreen } from './CollectionScreen';
import { MyBookmarks } from './MyBookmarks';

/** Every paragraph bookmark, searched and sorted. */
export function BookmarksScreen() {
  const { t } = useTranslation();
  const active = useScreenActivity('bookmarks');
  const [search, setSearch] = useState('');
  const [sort, setSort] = useState<BookmarkSort>('recent');
  return (
    <CollectionScreen testId="bookmarks-screen" title={t('my.bookmarks.title')} search={search} onSearch={setSearch} sort={sort} onSort={setSort}>
      <MyBookmarks visible={active} inline search={search} sort={sort} onClose={() => undefined} />
    </CollectionScreen>
  );
}
