import { useTranslation } from 'react-i18next';
import { useCoachmarks } from '@/coachmarks/CoachmarkContext';
import { AppText } from '@/kit/AppText';
import { Toggle } from '@/kit/Toggle';
import { useThemeColors } from '@/kit/useThemeColors';

/** The switch for the guided tips: off when the writer turned every tip off from a tour, on to show them again. */
export function TipsSetting() {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const coachmarks = useCoachmarks();
  if (coachmarks === null) return null;
  const on = coachmarks.preferences.off !== true;
  return (
    <div data-testid="my-tips" style={{ display: 'flex', alignItems: 'center', justifyContent: 'space-between', gap: 12, minHeight: 56, padding: '12px 16px', boxSizing: 'border-box' }}>
      <div style={{ minWidth: 0 }}>
        <AppText as="p" style={{ color: colors.onSurface }}>{t('coachmarks.setting.title')}</AppText>
        <AppText as="p" style={{ fontSize: 13, color: colors.onSurfaceVariant }}>{t('coachmarks.setting.description')}</AppText>
      </div>
      <Toggle value={on} label={t('coachmarks.setting.title')} disabled={!coachmarks.ready}
        onValueChange={(value) => void coachmarks.setAllOff(!value).catch(() => undefined)} />
    </div>
  );
}
