import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { CoachmarkTarget } from '@/coachmarks/CoachmarkTarget';
import { AppText } from '@/kit/AppText';
import { Button } from '@/kit/Button';
import { SettingsRow } from '@/kit/SettingsRow';
import { useThemeColors } from '@/kit/useThemeColors';
import { Modal } from '@/overlay/Modal';

/** The book menu's choices. */
export type BookMenuChoice = 'export' | 'edit' | 'privacy' | 'cover' | 'coverLarge' | 'coverReset';

/**
 * The book menu, titled with the book: export, edit information, privacy, change cover, large cover and
 * cover reset; "library.book.delete" turns the dialog into the trash confirmation, not dismissible while busy.
 */
export function BookMenu({ visible, title, hasCover, busy, onChoose, onDelete, onClose }: {
  visible: boolean;
  title: string;
  hasCover: boolean;
  busy: boolean;
  onChoose(choice: BookMenuChoice): void;
  onDelete(): void;
  onClose(): void;
}) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const [confirming, setConfirming] = useState(false);
  const close = () => {
    setConfirming(false);
    onClose();
  };
  if (confirming) {
    return (
      <Modal visible={visible} title={t('reading.deleteTitle')} description={t('reading.deleteDescription')} icon="delete" destructive
        dismissible={!busy} onClose={close}>
        <div style={{ display: 'flex', gap: 12 }}>
          <Button label={t('reading.cancel')} variant="ghost" fullWidth disabled={busy} onPress={() => setConfirming(false)} />
          <Button label={t('reading.delete')} variant="danger" fullWidth loading={busy} onPress={onDelete} />
        </div>
      </Modal>
    );
  }
  const row = (id: string, choice: BookMenuChoice, label: string, icon: string, enabled = true) => (
    <CoachmarkTarget key={choice} id={id}>
      <SettingsRow label={label} icon={icon} disabled={!enabled || busy} onPress={() => onChoose(choice)} />
    </CoachmarkTarget>
  );
  return (
    <Modal visible={visible} title={title} icon="book" onClose={close} dismissible={!busy}>
      <div data-testid="book-menu">
        {row('bookSettings.export', 'export', t('reading.export'), 'file-export')}
        {row('bookSettings.edit', 'edit', t('library.book.editInfo'), 'pen')}
        {row('bookSettings.privacy', 'privacy', t('reading.privacy'), 'lock')}
        {row('bookSettings.cover', 'cover', t('library.book.changeCover'), 'gallery-add')}
        <SettingsRow label={t('reading.coverLarge')} icon="search-plus" disabled={!hasCover || busy} onPress={() => onChoose('coverLarge')} />
        <SettingsRow label={t('reading.coverReset')} icon="refresh" disabled={!hasCover || busy} onPress={() => onChoose('coverReset')} />
        <CoachmarkTarget id="bookSettings.delete">
          <button type="button" disabled={busy} onClick={() => setConfirming(true)}
            style={{ display: 'flex', alignItems: 'center', gap: 12, width: '100%', minHeight: 56, padding: '12px 16px', border: 'none', background: 'none', cursor: 'pointer' }}>
            <AppText style={{ color: colors.error }}>{t('library.book.delete')}</AppText>
          </button>
        </CoachmarkTarget>
      </div>
    </Modal>
  );
}
