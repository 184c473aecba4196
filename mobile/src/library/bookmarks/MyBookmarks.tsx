import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { AppText } from '@/kit/AppText';
import { Button } from '@/kit/Button';
import { TextField } from '@/kit/TextField';
import { useThemeColors } from '@/kit/useThemeColors';
import { Modal } from '@/overlay/Modal';
import { routes } from '@/routing/routes';
import { BookmarkRow } from './BookmarkRow';
import { type BookmarkSort, selectBookmarks } from './bookmarkOrder';
import type { ParagraphBookmark } from './loadBookmarks';
import { useBookmarks } from './useBookmarks';

/** The editor at a bookmarked paragraph. */
export const bookmarkPath = (bookmark: ParagraphBookmark) =>
  `${routes.editNote(bookmark.documentId)}?bookmark=${bookmark.offset}&bookmarkUnit=${bookmark.offsetUnit}`;

/** Props of `MyBookmarks`. */
export interface MyBookmarksProps {
  visible: boolean;
  onClose(): void;
  /** Drawn in place; otherwise in a dialog of its own. */
  inline: boolean;
  /** A search field outside the list filters it; without one (and without a limit) the list has its own. */
  search?: string;
  sort?: BookmarkSort;
  /** Shows only this many, with the way to all of them. */
  limit?: number;
}

function BookmarkList({ visible, onClose, search, sort = 'recent', limit }: Omit<MyBookmarksProps, 'inline'>) {
  const { t, i18n } = useTranslation();
  const colors = useThemeColors();
  const navigate = useNavigate();
  const bookmarks = useBookmarks(visible);
  const [ownSearch, setOwnSearch] = useState('');
  const searchField = limit === undefined && search === undefined;
  const query = search ?? (searchField ? ownSearch : '');
  const selected = selectBookmarks(bookmarks.items, query, sort, i18n.resolvedLanguage);
  const shown = limit === undefined ? selected : selected.slice(0, limit);
  const open = (bookmark: ParagraphBookmark) => {
    onClose();
    navigate(bookmarkPath(bookmark));
  };
  const note = (text: string) => <AppText as="p" data-testid="bookmarks-state" style={{ padding: '16px 8px', color: colors.onSurfaceVariant }}>{text}</AppText>;
  let body;
  if (bookmarks.error && bookmarks.items.length === 0) {
    body = (
      <div style={{ display: 'flex', alignItems: 'center', gap: 12 }}>
        <AppText as="p" role="alert" style={{ padding: '16px 8px', color: colors.error }}>{t('reading.error')}</AppText>
        <Button label={t('reading.retry')} variant="secondary" size="sm" onPress={bookmarks.retry} />
      </div>
    );
  } else if (bookmarks.loading && bookmarks.items.length === 0) {
    body = note(t('reading.loading'));
  } else if (shown.length === 0) {
    body = note(t(query.trim() !== '' && bookmarks.items.length > 0 ? 'search.noResults' : 'my.bookmarks.empty'));
  } else {
    body = (
      <div role="list" data-testid="bookmark-list" style={{ display: 'flex', flexDirection: 'column', gap: 2 }}>
        {shown.map((bookmark) => (
          <div role="listitem" key={`${bookmark.documentId}:${bookmark.offset}`}>
            <BookmarkRow bookmark={bookmark} lines={limit === undefined ? 4 : 2} onOpen={() => open(bookmark)} />
          </div>
        ))}
      </div>
    );
  }
  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 8 }} data-testid="my-bookmarks">
      {searchField ? (
        <TextField label={t('my.bookmarks.search')} hideLabel prefixIcon="search" placeholder={t('my.bookmarks.search')} value={ownSearch} onChangeText={setOwnSearch} />
      ) : null}
      {body}
      {limit !== undefined && selected.length > 0 ? (
        <Button label={t('my.collection.all')} variant="ghost" size="sm" onPress={() => {
          onClose();
          navigate(routes.bookmarks);
        }} />
      ) : null}
    </div>
  );
}

/** The paragraph bookmarks, filtered and sorted, each opening the editor at its paragraph. */
export function MyBookmarks({ inline, ...props }: MyBookmarksProps) {
  const { t } = useTranslation();
  if (inline) return props.visible ? <BookmarkList {...props} /> : null;
  return (
    <Modal visible={props.visible} title={t('my.bookmarks.title')} icon="bookmark" trackInputDraft={false} onClose={props.onClose}>
      <BookmarkList {...props} />
    </Modal>
  );
}
