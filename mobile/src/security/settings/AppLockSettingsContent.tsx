import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { AppText } from '@/kit/AppText';
import { Button } from '@/kit/Button';
import { Icon } from '@/kit/Icon';
import { SegmentedControl } from '@/kit/SegmentedControl';
import { useThemeColors } from '@/kit/useThemeColors';
import { BottomSheet, Modal } from '@/overlay/Modal';
import { APP_LOCK_DELAY_OPTIONS, type AppLockDelayMinutes, type AppLockTiming } from '../appLockTiming';
import type { BiometricValue } from '../BiometricProvider';
import { AppPasswordSetupModal } from '../screens/AppPasswordSetupModal';
import { biometricFailureKey } from '../touchId';
import { AppPasswordActionModal } from './AppPasswordActionModal';
import { BiometricSwitchRow } from './BiometricSwitchRow';
import { useAppLockSettings, type AppLockSettingsState } from './useAppLockSettings';

/** Where the app lock panel stands. */
export type AppLockSettingsStep = 'loading' | 'password' | 'biometric' | 'management' | 'change' | 'remove';

/** Props of `AppLockSettingsContent`. */
export interface AppLockSettingsContentProps {
  biometric: BiometricValue;
  onCancel: () => void;
  onSaved: () => void;
}

const TIMING_LABELS: Record<AppLockTiming, string> = {
  'once-per-launch': 'security.appPassword.oncePerLaunch',
  'on-background': 'security.appPassword.onBackground',
};

function MessageLine({ text }: { text: string | null }) {
  const colors = useThemeColors();
  if (!text) return null;
  return <AppText as="p" role="alert" data-testid="app-lock-message" style={{ color: colors.error, fontSize: 13 }}>{text}</AppText>;
}

function ManagementContent({ biometric, settings, onChange, onRemove }: {
  biometric: BiometricValue; settings: AppLockSettingsState; onChange: () => void; onRemove: () => void;
}) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const timingText = t(TIMING_LABELS[settings.timing]);
  const locked = settings.saving || settings.switching;
  return (
    <div data-testid="app-lock-management" style={{ display: 'flex', flexDirection: 'column', gap: 14 }}>
      <div style={{ display: 'flex', gap: 12, alignItems: 'center', padding: 12, borderRadius: 12, background: colors.surfaceContainer }}>
        <Icon name="lock" size={22} />
        <div>
          <AppText as="p" style={{ fontWeight: 600 }}>{t('security.appPassword.lockEnabled')}</AppText>
          <AppText as="p" data-testid="app-lock-status" style={{ fontSize: 13, color: colors.onSurfaceVariant }}>
            {t(settings.biometricWished ? 'security.appPassword.statusBiometric' : 'security.appPassword.statusPassword', { timing: timingText })}
          </AppText>
        </div>
      </div>
      <AppText as="p" style={{ fontWeight: 600 }}>{t('security.appPassword.timing')}</AppText>
      <SegmentedControl<AppLockTiming>
        label={t('security.appPassword.timing')}
        value={settings.timing}
        equalWidth
        options={(['once-per-launch', 'on-background'] as const).map((value) => ({ value, label: t(TIMING_LABELS[value]) }))}
        onChange={settings.setTiming}
      />
      {settings.timing === 'on-background' ? (
        <>
          <AppText as="p" style={{ fontWeight: 600 }}>{t('security.appPassword.delay')}</AppText>
          <SegmentedControl<string>
            label={t('security.appPassword.delay')}
            value={String(settings.delayMinutes)}
            equalWidth
            options={APP_LOCK_DELAY_OPTIONS.map((count) => ({ value: String(count), label: t('security.appPassword.minutes', { count }) }))}
            onChange={(value) => settings.setDelayMinutes(Number(value) as AppLockDelayMinutes)}
          />
        </>
      ) : null}
      <BiometricSwitchRow biometric={biometric} settings={settings} />
      <MessageLine text={settings.message} />
      <Button label={t('security.appPassword.change')} variant="ghost" prefixIcon="lock" disabled={locked} onPress={onChange} />
      <Button label={t('security.appPassword.disableLock')} variant="ghost" destructive disabled={locked} onPress={onRemove} />
    </div>
  );
}

/**
 * The app lock settings: the first password, the Touch ID offer after it, and the sheet with timing, Touch ID and
 * the password's change and removal. Timing and delay are stored when the sheet is dismissed.
 */
export function AppLockSettingsContent({ biometric, onCancel, onSaved }: AppLockSettingsContentProps) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const settings = useAppLockSettings(biometric, onSaved);
  const [step, setStep] = useState<AppLockSettingsStep>('loading');
  const [changeFromOffer, setChangeFromOffer] = useState(false);

  useEffect(() => {
    if (step === 'loading' && settings.configured !== null) setStep(settings.configured ? 'management' : 'password');
  }, [step, settings.configured]);

  const openChange = (fromOffer: boolean) => {
    setChangeFromOffer(fromOffer);
    setStep('change');
  };
  const backFromAction = () => setStep(changeFromOffer ? 'biometric' : 'management');

  switch (step) {
    case 'loading':
      return null;
    case 'password':
      return <AppPasswordSetupModal onClose={onCancel} onSaved={() => setStep('biometric')} />;
    case 'biometric':
      return (
        <Modal
          visible
          icon="fingerprint"
          title={t('security.appPassword.biometricSetupTitle')}
          description={t('security.appPassword.biometricSetupDescription')}
          dismissible={!settings.switching}
          onClose={() => setStep('management')}
        >
          <div data-testid="app-lock-biometric-offer" style={{ display: 'flex', flexDirection: 'column', gap: 10 }}>
            <BiometricSwitchRow biometric={biometric} settings={settings} />
            {!biometric.availability.available ? (
              <AppText as="p" style={{ fontSize: 13, color: colors.onSurfaceVariant }}>{t(biometricFailureKey(biometric.availability.reason))}</AppText>
            ) : null}
            <MessageLine text={settings.message} />
            <Button label={t('security.appPassword.complete')} shape="pill" fullWidth disabled={settings.switching} onPress={() => setStep('management')} />
            <Button label={t('security.appPassword.resetSetup')} variant="ghost" disabled={settings.switching} onPress={() => openChange(true)} />
          </div>
        </Modal>
      );
    case 'management':
      return (
        <BottomSheet
          visible
          title={t('security.biometric.settingsTitle')}
          dismissible={!settings.saving && !settings.switching}
          onClose={() => void settings.save()}
        >
          <ManagementContent biometric={biometric} settings={settings} onChange={() => openChange(false)} onRemove={() => {
            setChangeFromOffer(false);
            setStep('remove');
          }} />
        </BottomSheet>
      );
    case 'change':
      return <AppPasswordActionModal action="change" onClose={backFromAction} onSaved={backFromAction} />;
    case 'remove':
      return (
        <AppPasswordActionModal action="remove" onClose={backFromAction} onSaved={() => {
          void biometric.refresh();
          onSaved();
        }} />
      );
  }
}
