import { useTranslation } from 'react-i18next';
import { AppText } from '@/kit/AppText';
import { Button } from '@/kit/Button';
import { SettingsRow } from '@/kit/SettingsRow';
import { useThemeColors } from '@/kit/useThemeColors';
import { formatAppDateTime } from '@/library/dates';
import { Modal } from '@/overlay/Modal';
import type { useLibraryBackups } from './useLibraryBackups';

/** The local backups dialog: a button per backup, then the restore of the chosen one. */
export function LibraryBackups({ backups }: { backups: ReturnType<typeof useLibraryBackups> }) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const { backups: list, selected } = backups;
  return (
    <Modal visible={backups.open} icon="backup" title={t('driveImport.backups')} description={t('driveImport.backupDescription')}
      dismissible={backups.working !== 'restore'} onClose={backups.close}>
      <div data-testid="my-backups" style={{ display: 'flex', flexDirection: 'column', gap: 8 }}>
        {list === null ? null : list.length === 0 ? (
          <AppText as="p">{t('driveImport.noBackups')}</AppText>
        ) : selected === null ? (
          list.map((backup) => (
            <SettingsRow key={backup.id} compact icon="backup" label={formatAppDateTime(backup.created_at)} disabled={backups.working !== null}
              onPress={() => backups.select(backup)} />
          ))
        ) : (
          <>
            <AppText as="p">{t('driveImport.restoreBackupDescription', { date: formatAppDateTime(selected.created_at) })}</AppText>
            <Button label={t('driveImport.restoreBackup')} loading={backups.working === 'restore'} disabled={backups.restored} onPress={backups.restore} />
          </>
        )}
        {backups.failed ? <AppText as="p" role="alert" style={{ color: colors.error }}>{t('my.actionError')}</AppText> : null}
      </div>
    </Modal>
  );
}
