import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { ManuscriptExportFormat } from '@/editor/manuscript';
import { userFacingError } from '@/errors/userFacingError';
import { AppText } from '@/kit/AppText';
import { Button } from '@/kit/Button';
import { ResponsiveDialog } from '@/overlay/Modal';

const FORMATS: readonly ManuscriptExportFormat[] = ['txt', 'markdown', 'pdf'];

/** The three export formats of the open document; a finished export closes it, a failed one leaves it open with the error. */
export function ExportDialog({ visible, onExport, onClose }: {
  visible: boolean;
  onExport(format: ManuscriptExportFormat): Promise<void>;
  onClose(): void;
}) {
  const { t } = useTranslation();
  const [busy, setBusy] = useState<ManuscriptExportFormat | null>(null);
  const [error, setError] = useState('');
  const run = async (format: ManuscriptExportFormat) => {
    setBusy(format);
    setError('');
    try {
      await onExport(format);
      onClose();
    } catch (failure) {
      setError(userFacingError(failure));
    } finally {
      setBusy(null);
    }
  };
  return (
    <ResponsiveDialog visible={visible} title={t('editor.actions.export')} onClose={onClose} dismissible={busy === null}>
      <div style={{ display: 'flex', flexDirection: 'column', gap: 12 }} data-testid="export-dialog">
        {FORMATS.map((format) => (
          <Button
            key={format}
            label={format.toUpperCase()}
            loading={busy === format}
            disabled={busy !== null && busy !== format}
            onPress={() => void run(format)}
          />
        ))}
        {error !== '' && <AppText as="p" role="alert">{error}</AppText>}
      </div>
    </ResponsiveDialog>
  );
}
