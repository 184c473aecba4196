import type { CSSProperties } from 'react';
import { useTranslation } from 'react-i18next';
import { AppText } from '@/kit/AppText';
import { Icon } from '@/kit/Icon';
import { useThemeColors } from '@/kit/useThemeColors';
import type { ParagraphBookmark } from './loadBookmarks';

const clamp = (lines: number): CSSProperties => ({ overflow: 'hidden', display: '-webkit-box', WebkitLineClamp: lines, WebkitBoxOrient: 'vertical' });

/** One bookmark: its icon, "book · document", and the paragraph in `lines` lines at most. */
export function BookmarkRow({ bookmark, lines, onOpen }: { bookmark: ParagraphBookmark; lines: number; onOpen(): void }) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  return (
    <button type="button" data-testid="bookmark-row" onClick={onOpen}
      style={{ display: 'flex', gap: 12, alignItems: 'flex-start', width: '100%', padding: '10px 8px', border: 'none', borderRadius: 10, background: 'transparent', cursor: 'pointer', textAlign: 'left' }}>
      <span style={{ paddingTop: 2 }}><Icon name="bookmark" size={20} color={colors.primary} /></span>
      <span style={{ flex: 1, minWidth: 0, display: 'flex', flexDirection: 'column', gap: 2 }}>
        <AppText className="text-xs" style={{ color: colors.onSurfaceVariant, overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' }}>
          {`${bookmark.bookTitle} · ${bookmark.documentTitle || t('my.bookmarks.untitled')}`}
        </AppText>
        <AppText className="text-sm" data-testid="bookmark-content" style={{ ...clamp(lines), color: colors.onSurface }}>{bookmark.content}</AppText>
      </span>
    </button>
  );
}
