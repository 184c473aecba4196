import { useTranslation } from 'react-i18next';
import { AppText } from '@/kit/AppText';
import { Button } from '@/kit/Button';
import { useThemeColors } from '@/kit/useThemeColors';
import { useDesktopLayout } from '@/layout/responsiveLayout';
import { mobileIdentityClient } from '@/identity/mobileIdentity';
import { BottomSheet, Modal } from '@/overlay/Modal';
import { LibraryTransferLoading } from '@/library/transfer/LibraryTransferLoading';
import type { MyModel, MySheetName } from './useMy';

const DESCRIPTIONS: Record<MySheetName, readonly string[]> = {
  disconnect: ['my.disconnectDescription'],
  restart: ['my.restartDescription'],
  accountDeletion: ['my.accountDeletion.description', 'my.accountDeletion.cloudWarning'],
};

function SheetBody({ model, name }: { model: MyModel; name: MySheetName }) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const { busy, perform } = model;
  const confirm = {
    disconnect: { label: 'account.recovery.disconnect', run: () => perform(() => model.sync.disconnect(), { success: 'my.disconnected', closeSheet: true, reload: true }) },
    restart: { label: 'my.replay', run: () => perform(() => mobileIdentityClient.requestDeviceReset()) },
    accountDeletion: {
      label: 'my.accountDeletion.confirm',
      run: () => perform(() => mobileIdentityClient.requestAccountDeletion(), { failure: 'my.accountDeletion.failed' }),
    },
  }[name];
  return (
    <div data-testid={`my-sheet-${name}`} style={{ display: 'flex', flexDirection: 'column', gap: 12 }}>
      {DESCRIPTIONS[name].map((key) => <AppText as="p" key={key}>{t(key)}</AppText>)}
      {model.message ? (
        <AppText as="p" role="alert" style={{ color: model.message.tone === 'error' ? colors.error : colors.onSurface }}>{model.message.text}</AppText>
      ) : null}
      <Button label={t(confirm.label)} variant="danger" fullWidth loading={busy} onPress={() => void confirm.run()} />
      <Button label={t('common.actions.cancel')} variant="ghost" fullWidth disabled={busy} onPress={model.closeSheet} />
      {name === 'disconnect' && busy ? <LibraryTransferLoading progress={null} /> : null}
    </div>
  );
}

/** The disconnect, device reset and account deletion confirmations; none closes while its action runs. */
export function MySheet({ model }: { model: MyModel }) {
  const { t } = useTranslation();
  const desktop = useDesktopLayout();
  const { sheet } = model;
  if (sheet === null) return null;
  const title = t(`my.sheets.${sheet}`);
  const body = <SheetBody model={model} name={sheet} />;
  if (sheet === 'accountDeletion' || desktop) {
    return <Modal visible icon="warning" destructive title={title} dismissible={!model.busy} onClose={model.closeSheet}>{body}</Modal>;
  }
  return <BottomSheet visible title={title} dismissible={!model.busy} onClose={model.closeSheet}>{body}</BottomSheet>;
}
