import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { AppText } from '@/kit/AppText';
import { Button } from '@/kit/Button';
import { useThemeColors } from '@/kit/useThemeColors';
import { Modal } from '@/overlay/Modal';
import { routes } from '@/routing/routes';
import { BookInfoForm } from '../BookInfoForm';
import { useCreateBook } from './useCreateBook';

/**
 * The new-book dialog: the book information form with a cover; closing with something typed or picked asks
 * first, and nothing closes it while it is saving. A created book opens at once.
 */
export function CreateBookModal({ visible, onClose }: { visible: boolean; onClose: () => void }) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const navigate = useNavigate();
  const form = useCreateBook();
  const close = () => {
    form.reset();
    onClose();
  };
  const save = async () => {
    const id = await form.submit();
    if (id === undefined) return;
    form.reset();
    onClose();
    navigate(routes.book(id));
  };
  return (
    <Modal visible={visible} title={t('library.home.newBook')} icon="book" onClose={close} dismissible={!form.busy}
      hasUnsavedChanges={form.changed} trackInputDraft={false}>
      <div style={{ display: 'flex', flexDirection: 'column', gap: 16 }}>
        <BookInfoForm title={form.title} description={form.subtitle} onChangeTitle={form.setTitle} onChangeDescription={form.setSubtitle}
          previewUri={form.image?.previewUri} onPickCover={() => void form.pickCover()} busy={form.busy} />
        {form.error ? <AppText as="p" role="alert" style={{ color: colors.error }}>{t(form.error)}</AppText> : null}
        <div style={{ display: 'flex', gap: 12, justifyContent: 'flex-end' }}>
          <Button label={t('reading.cancel')} variant="ghost" disabled={form.busy} dismissOverlay onPress={close} />
          <Button label={t('library.home.createBook')} loading={form.busy} disabled={form.title.trim() === ''} onPress={() => void save()} />
        </div>
      </div>
    </Modal>
  );
}
