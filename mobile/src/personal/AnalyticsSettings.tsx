import { useSyncExternalStore } from 'react';
import { useTranslation } from 'react-i18next';
import { AppText } from '@/kit/AppText';
import { SettingsRow } from '@/kit/SettingsRow';
import { Toggle } from '@/kit/Toggle';
import { useThemeColors } from '@/kit/useThemeColors';
import { analyticsSnapshot, setAnalyticsConsent, subscribeAnalytics } from '@/monitoring';
import type { MyModel } from './useMy';

/** The analytics row: on or off, and below it the description and the consent switch. */
export function AnalyticsSettings({ model }: { model: MyModel }) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const snapshot = useSyncExternalStore(subscribeAnalytics, analyticsSnapshot, analyticsSnapshot);
  const granted = snapshot.consent === 'granted';
  const usable = snapshot.ready && snapshot.available;
  const open = model.expanded === 'analytics';
  return (
    <div>
      <SettingsRow icon="analytics" label={t('my.analytics.title')} value={t(granted ? 'account.security.on' : 'account.security.off')}
        expanded={open} onPress={() => model.toggle('analytics')} />
      {open ? (
        <div data-testid="my-options-analytics" style={{ padding: '4px 16px 12px 48px', display: 'flex', flexDirection: 'column', gap: 8 }}>
          <AppText as="p" style={{ fontSize: 13 }}>{t('my.analytics.description')}</AppText>
          <div style={{ display: 'flex', alignItems: 'center', justifyContent: 'space-between', gap: 12 }}>
            <AppText as="p" style={{ fontSize: 13, color: colors.onSurfaceVariant }}>{t(usable ? 'my.analytics.optional' : 'my.analytics.unavailable')}</AppText>
            <Toggle value={granted} label={t('my.analytics.title')} disabled={!usable || snapshot.busy}
              onValueChange={(value) => void setAnalyticsConsent(value ? 'granted' : 'denied')} />
          </div>
          {snapshot.failed ? <AppText as="p" role="alert" style={{ fontSize: 13, color: colors.error }}>{t('my.analytics.failed')}</AppText> : null}
        </div>
      ) : null}
    </div>
  );
}
