import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { SettingsRow } from '@/kit/SettingsRow';
import { useBiometric } from '../BiometricProvider';
import { AppLockSettingsContent } from './AppLockSettingsContent';

/**
 * The "security" row of the personal page: opens the app lock panel with the Touch ID state and closes it on
 * cancel or save. `onSaved` runs before it closes (the page refetches the profile there).
 */
export function AppLockSettingsEntry({ onSaved }: { onSaved?: () => void | Promise<void> }) {
  const { t } = useTranslation();
  const biometric = useBiometric();
  const [open, setOpen] = useState(false);
  return (
    <>
      <SettingsRow icon="lock" label={t('security.biometric.settingsTitle')} onPress={() => setOpen(true)} />
      {open ? (
        <AppLockSettingsContent
          biometric={biometric}
          onCancel={() => setOpen(false)}
          onSaved={() => {
            void Promise.resolve(onSaved?.()).catch(() => undefined).finally(() => setOpen(false));
          }}
        />
      ) : null}
    </>
  );
}
