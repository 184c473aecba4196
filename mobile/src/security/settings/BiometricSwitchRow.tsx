import { useTranslation } from 'react-i18next';
import { AppText } from '@/kit/AppText';
import { Icon } from '@/kit/Icon';
import { Toggle } from '@/kit/Toggle';
import { useThemeColors } from '@/kit/useThemeColors';
import type { BiometricValue } from '../BiometricProvider';
import { canAttemptBiometricAuthentication } from '../touchId';
import type { AppLockSettingsState } from './useAppLockSettings';

/** The bordered Touch ID row of the app lock panel: a fingerprint, its label and the switch. */
export function BiometricSwitchRow({ biometric, settings }: { biometric: BiometricValue; settings: AppLockSettingsState }) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const label = t('security.appPassword.biometricOpen');
  // Switching on needs a prompt the system can show; switching off is always possible.
  const disabled = !biometric.ready || settings.saving || settings.switching
    || (!settings.biometricWished && !canAttemptBiometricAuthentication(biometric.availability));
  return (
    <div data-testid="biometric-row" style={{
      display: 'flex', alignItems: 'center', gap: 12, padding: '10px 12px', border: `1px solid ${colors.outlineVariant}`, borderRadius: 12,
    }}>
      <Icon name="fingerprint" size={20} color={colors.onSurfaceVariant} />
      <AppText style={{ flex: 1, fontSize: 15 }}>{label}</AppText>
      <Toggle value={settings.biometricWished} label={label} disabled={disabled} onValueChange={settings.toggleBiometric} />
    </div>
  );
}
