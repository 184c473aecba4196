import { useTranslation } from 'react-i18next';
import { CoachmarkTarget } from '@/coachmarks/CoachmarkTarget';
import { AppText } from '@/kit/AppText';
import { Button } from '@/kit/Button';
import { Icon } from '@/kit/Icon';
import { useThemeColors } from '@/kit/useThemeColors';
import { formatAppDate } from '../dates';
import type { TrashEntry } from './visibleTrash';

/** Titles of a trashed book's writing listed by name; the rest are counted. */
const NAMED_CHILDREN = 3;

/** What a restore button of the trash does. */
export interface RestoreControl {
  /** Another restore runs: every button waits. */
  readonly waiting: boolean;
  readonly restoring: boolean;
  /** The first item of the list carries the restore guide. */
  readonly guided: boolean;
  onRestore(): void;
}

/** A trashed book or piece of writing: icon, title, kind, book, the two dates, a book's writing, and its restore. */
export function TrashItemCard({ item, control }: { item: TrashEntry; control: RestoreControl }) {
  const { t, i18n } = useTranslation();
  const colors = useThemeColors();
  const book = item.entityType === 'book';
  const children = item.children ?? [];
  const named = item.concealed ? [] : children.slice(0, NAMED_CHILDREN);
  const more = children.length - named.length;
  const blocked = item.restoreBlocked === true;
  const date = (time: string) => formatAppDate(time, i18n.resolvedLanguage);
  const button = (
    <Button label={t('library.trash.restore')} variant="secondary" size="sm" prefixIcon="return" loading={control.restoring}
      disabled={control.waiting || blocked} onPress={control.onRestore} />
  );
  return (
    <div role="listitem" data-testid="trash-item"
      style={{ display: 'flex', gap: 12, padding: 16, borderRadius: 16, border: `1px solid ${colors.outlineVariant}`, background: colors.surface }}>
      <span style={{ paddingTop: 2 }}><Icon name={book ? 'book' : 'text-note'} size={22} color={colors.onSurfaceVariant} /></span>
      <div style={{ flex: 1, minWidth: 0, display: 'flex', flexDirection: 'column', gap: 4 }}>
        <AppText className="text-base" data-testid="trash-item-title" style={{ fontWeight: 600, color: colors.onSurface, overflowWrap: 'anywhere' }}>
          {item.title || t('home.untitled')}
        </AppText>
        <AppText className="text-xs" style={{ color: colors.onSurfaceVariant }}>
          {[t(book ? 'library.trash.book' : 'library.trash.document'), item.bookTitle].filter(Boolean).join(' · ')}
        </AppText>
        <AppText className="text-xs" style={{ color: colors.onSurfaceVariant }}>{`${t('appMessages.message145')} · ${date(item.deletedAt)}`}</AppText>
        {item.purgeAt !== null ? (
          <AppText className="text-xs" style={{ color: colors.onSurfaceVariant }}>{`${t('appMessages.message191')} · ${date(item.purgeAt)}`}</AppText>
        ) : null}
        {book && children.length > 0 ? (
          <div data-testid="trash-item-children" style={{ display: 'flex', flexDirection: 'column', gap: 2, marginTop: 4 }}>
            <AppText className="text-xs" style={{ color: colors.onSurface }}>{t('library.trash.included', { count: children.length })}</AppText>
            {named.map((child) => (
              <AppText key={child.id} className="text-xs" style={{ color: colors.onSurfaceVariant }}>{`↳ ${child.title || t('home.untitled')}`}</AppText>
            ))}
            {more > 0 && named.length > 0 ? <AppText className="text-xs" style={{ color: colors.onSurfaceVariant }}>{t('library.trash.more', { count: more })}</AppText> : null}
          </div>
        ) : null}
        {blocked ? <AppText as="p" className="text-xs" role="note" style={{ color: colors.error }}>{t('library.trash.missingBook')}</AppText> : null}
      </div>
      <div style={{ alignSelf: 'center' }}>
        {control.guided && !blocked ? <CoachmarkTarget id="trashRestore.action">{button}</CoachmarkTarget> : button}
      </div>
    </div>
  );
}
