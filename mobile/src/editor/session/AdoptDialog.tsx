import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { AppText } from '@/kit/AppText';
import { Button } from '@/kit/Button';
import { ResponsiveDialog } from '@/overlay/Modal';

/** Offers to add a document kept only on this device to the library; a failed adoption leaves it open. */
export function AdoptDialog({ visible, onAdopt, onClose }: { visible: boolean; onAdopt(): Promise<void>; onClose(): void }) {
  const { t } = useTranslation();
  const [busy, setBusy] = useState(false);
  const adopt = async () => {
    setBusy(true);
    try {
      await onAdopt();
      onClose();
    } catch {
      // The dialog stays for another try; the header's save state shows the failure.
    } finally {
      setBusy(false);
    }
  };
  return (
    <ResponsiveDialog visible={visible} title={t('editorV2Draft.adopt')} onClose={onClose} dismissible={!busy}>
      <div style={{ display: 'flex', flexDirection: 'column', gap: 16 }} data-testid="adopt-dialog">
        <AppText as="p">{t('editorV2Draft.adoptionNotice')}</AppText>
        <Button label={t('editorV2Draft.adopt')} loading={busy} onPress={() => void adopt()} />
      </div>
    </ResponsiveDialog>
  );
}
