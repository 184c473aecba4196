import { useTranslation } from 'react-i18next';
import type { ExportFormat } from '@/export';
import { SettingsRow } from '@/kit/SettingsRow';
import { ResponsiveDialog } from '@/overlay/Modal';

const FORMATS: readonly [ExportFormat, string, string][] = [
  ['txt', 'reading.txt', 'text-note'],
  ['markdown', 'reading.markdown', 'markdown'],
  ['pdf', 'reading.pdf', 'pdf'],
];

/** The export choices: text, Markdown archive and PDF; a dialog on desktop, a bottom sheet otherwise. */
export function ExportSheet({ visible, busy = false, onExport, onClose }: {
  visible: boolean;
  busy?: boolean;
  onExport(format: ExportFormat): void;
  onClose(): void;
}) {
  const { t } = useTranslation();
  return (
    <ResponsiveDialog visible={visible} title={t('reading.export')} icon="file-export" onClose={onClose} dismissible={!busy}>
      <div>
        {FORMATS.map(([format, key, icon], index) => (
          <SettingsRow key={format} label={t(key)} icon={icon} disabled={busy} last={index === FORMATS.length - 1} onPress={() => onExport(format)} />
        ))}
      </div>
    </ResponsiveDialog>
  );
}
