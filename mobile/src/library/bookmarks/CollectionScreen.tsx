import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { ScreenHeader } from '@/kit/headers';
import { SegmentedControl } from '@/kit/SegmentedControl';
import { TextField } from '@/kit/TextField';
import { ScrollScreen } from '@/layout/Screen';
import { routes } from '@/routing/routes';
import { useBack } from '../useBack';
import { BOOKMARK_SORTS, type BookmarkSort } from './bookmarkOrder';

/** Props of `CollectionScreen`. */
export interface CollectionScreenProps {
  title: string;
  search: string;
  onSearch(text: string): void;
  sort: BookmarkSort;
  onSort(sort: BookmarkSort): void;
  testId?: string;
  children: ReactNode;
}

/** A collection of the personal page as a screen: its title, a search field and the sort control over the list. */
export function CollectionScreen({ title, search, onSearch, sort, onSort, testId, children }: CollectionScreenProps) {
  const { t } = useTranslation();
  const back = useBack(routes.my);
  return (
    <ScrollScreen testId={testId} contentStyle={{ padding: 24, gap: 16, boxSizing: 'border-box' }}>
      <ScreenHeader title={title} onBack={back} />
      <TextField label={t('my.collection.search')} hideLabel prefixIcon="search" placeholder={t('my.collection.search')} value={search} onChangeText={onSearch} />
      <SegmentedControl value={sort} onChange={onSort} options={BOOKMARK_SORTS.map((value) => ({ value, label: t(`my.collection.${value}`) }))} />
      {children}
    </ScrollScreen>
  );
}
