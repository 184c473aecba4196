import { useTranslation } from 'react-i18next';
import { CoachmarkTarget } from '@/coachmarks/CoachmarkTarget';
import { useCoachmarks } from '@/coachmarks/CoachmarkContext';
import { AppText } from '@/kit/AppText';
import { Button } from '@/kit/Button';
import { TextField } from '@/kit/TextField';
import { useThemeColors } from '@/kit/useThemeColors';
import { useDesktopLayout } from '@/layout/responsiveLayout';
import { BookCover } from './covers/BookCover';
import { BookShape } from './covers/BookShape';

/** Most characters of a book title. */
export const BOOK_TITLE_LIMIT = 30;
/** Most characters of a book's subtitle or description. */
export const BOOK_DESCRIPTION_LIMIT = 80;

/** Props of `BookInfoForm`. */
export interface BookInfoFormProps {
  readonly title: string;
  readonly description: string;
  onChangeTitle(text: string): void;
  onChangeDescription(text: string): void;
  /** A picked, not yet stored picture to preview. */
  readonly previewUri?: string;
  /** The stored cover, when there is no picked one. */
  readonly coverAttachmentId?: string;
  onPickCover(): void;
  readonly busy?: boolean;
}

/**
 * The book information form: the title (at most 30 characters, and when it is full the form says so in every
 * layout) and description (at most 80), with counters on desktop layouts, and the cover preview with its change button. The title takes the focus at
 * once only when the form's guide has been completed or suppressed.
 */
export function BookInfoForm({ title, description, onChangeTitle, onChangeDescription, previewUri, coverAttachmentId, onPickCover, busy = false }: BookInfoFormProps) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const desktop = useDesktopLayout();
  const coachmarks = useCoachmarks();
  const guided = coachmarks === null || coachmarks.preferences.completed.includes('bookForm') || coachmarks.preferences.suppressed.includes('bookForm');
  const counter = (length: number, limit: number) =>
    desktop ? <AppText className="text-xs" style={{ color: colors.onSurfaceVariant }}>{`${length}/${limit}`}</AppText> : undefined;
  return (
    <div style={{ display: 'flex', gap: 20, alignItems: 'flex-start', flexWrap: 'wrap' }} data-testid="book-info-form">
      <CoachmarkTarget id="bookForm.cover" style={{ display: 'flex', flexDirection: 'column', alignItems: 'center', gap: 8 }}>
        <BookShape width={112} testId="book-form-cover">
          <BookCover coverUri={previewUri} coverAttachmentId={previewUri === undefined ? coverAttachmentId : undefined} />
        </BookShape>
        <Button label={t('library.book.changeCoverShort')} variant="secondary" size="sm" disabled={busy} onPress={onPickCover} />
      </CoachmarkTarget>
      <CoachmarkTarget id="bookForm.fields" style={{ flex: 1, minWidth: 200, display: 'flex', flexDirection: 'column', gap: 12 }}>
        <TextField label={t('library.book.titleLabel')} required value={title} maxLength={BOOK_TITLE_LIMIT} autoFocus={guided}
          placeholder={t('library.book.titlePlaceholder')} editable={!busy} onChangeText={onChangeTitle}
          hint={title.length >= BOOK_TITLE_LIMIT ? <span role="status">{t('library.book.titleLimit', { count: BOOK_TITLE_LIMIT })}</span> : counter(title.length, BOOK_TITLE_LIMIT)} />
        <TextField label={t('library.book.descriptionLabel')} value={description} maxLength={BOOK_DESCRIPTION_LIMIT}
          placeholder={t('library.book.descriptionPlaceholder')} editable={!busy} onChangeText={onChangeDescription}
          hint={counter(description.length, BOOK_DESCRIPTION_LIMIT)} />
      </CoachmarkTarget>
    </div>
  );
}
