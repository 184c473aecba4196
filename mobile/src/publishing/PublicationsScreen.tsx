// Every published note, searchable and sorted.
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { CollectionScreen } from '@/library/bookmarks/CollectionScreen';
import { usePublications } from '@/sharing';
import { PublishedNotesContent } from './PublishedNotesContent';
import { selectPublished, type PublishedSort } from './publishedOrder';

export function PublicationsScreen() {
  const { t, i18n } = useTranslation();
  const model = usePublications();
  const [search, setSearch] = useState('');
  const [sort, setSort] = useState<PublishedSort>('recent');
  const items = selectPublished(model.items, search, sort, i18n.language);
  return (
    <CollectionScreen title={t('publishedNotes.title')} search={search} onSearch={setSearch} sort={sort} onSort={setSort} testId="publications-screen">
      <PublishedNotesContent model={model} inline items={items} searching={search.trim() !== ''} />
    </CollectionScreen>
  );
}
