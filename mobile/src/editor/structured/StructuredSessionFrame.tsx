import { type ReactNode, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { FormDocument } from '@/editor/autosave';
import { AppText } from '@/kit/AppText';
import { Button } from '@/kit/Button';
import { DetailHeader } from '@/kit/headers';
import { useThemeColors } from '@/kit/useThemeColors';
import { BookPickerSheet } from '@/library/book/BookPickerSheet';
import { useHomeQuery } from '@/library/home/useHome';
import { sessionStatusKey, type SessionKeys } from '@/library/writing';
import { bookPassword } from '@/security/stores';

/**
 * The frame every structured session shares: back, live save status with a retry, the book button with its
 * picker, the title field and, after a conflict, the note that the writer's version was kept as a copy.
 */
export function StructuredSessionFrame({ type, form, onBack, titlePlaceholder, bookButtonDisabled = false, beforeBookPicker, actions, children }: {
  type: SessionKeys;
  form: FormDocument<unknown>;
  onBack(): void;
  titlePlaceholder?: string;
  bookButtonDisabled?: boolean;
  beforeBookPicker?: () => Promise<unknown>;
  actions?: ReactNode;
  children: ReactNode;
}) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const [picking, setPicking] = useState(false);
  const [moving, setMoving] = useState(false);
  const books = useHomeQuery(true).query.data?.books ?? [];
  const bookTitle = books.find((book) => book.id === form.document.bookId)?.title;
  const locked = new Set(books.filter((book) => book.locked && !bookPassword.isUnlocked(book.id)).map((book) => book.id));
  const failed = form.error || form.conflict;
  return (
    <div style={{ flex: 1, minHeight: 0, display: 'flex', flexDirection: 'column' }} data-testid={`${type}-session`}>
      <DetailHeader onBack={onBack} center={
        <div style={{ display: 'flex', alignItems: 'center', justifyContent: 'center', gap: 8 }}>
          <span role="status" aria-live="polite" data-testid="save-state" data-save-error={failed || undefined}
            style={{ color: failed ? colors.error : colors.onSurfaceVariant, fontSize: 14 }}>{t(sessionStatusKey(type, form))}</span>
          {failed && <Button label={t('reading.retry')} size="sm" variant="ghost" onPress={() => void form.flush()} />}
        </div>
      } actions={
        <>
          {actions}
          <Button label={bookTitle ?? t('editor.actions.selectBook')} size="sm" variant="secondary" prefixIcon="book"
            disabled={bookButtonDisabled} onPress={async () => {
              await beforeBookPicker?.();
              setPicking(true);
            }} />
        </>
      } />
      <div style={{ flex: 1, minHeight: 0, overflow: 'auto', padding: '8px 16px 32px', display: 'flex', flexDirection: 'column', gap: 12 }}>
        {form.keptCopyId !== undefined && (
          <AppText as="p" role="alert" className="text-sm" style={{ color: colors.error }} data-testid="kept-copy">{t('writingSession.keptCopy')}</AppText>
        )}
        <input aria-label={t('writingSession.title')} value={form.title} placeholder={t(titlePlaceholder ?? `${type}.newTitle`)}
          data-testid="session-title"
          style={{ font: 'inherit', fontSize: 22, fontWeight: 600, border: 'none', outline: 'none', background: 'transparent', color: colors.onSurface, padding: '4px 0' }}
          onChange={(input) => form.changeTitle(input.target.value)} onBlur={() => form.finish()} />
        {children}
      </div>
      {picking && (
        <BookPickerSheet visible books={books} lockedBookIds={locked} currentBookId={form.document.bookId} busy={moving}
          onClose={() => setPicking(false)}
          onChoose={async (bookId) => {
            setMoving(true);
            const moved = await form.move(bookId);
            setMoving(false);
            if (moved) setPicking(false);
          }} />
      )}
    </div>
  );
}
