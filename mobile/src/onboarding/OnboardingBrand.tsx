import { useTranslation } from 'react-i18next';
import { AppText } from '@/kit/AppText';
import { Icon } from '@/kit/Icon';
import { useThemeColors } from '@/kit/useThemeColors';

/** The product's mark and name: the logo in a 64-point tile with 18-point corners, and "Tavrin". */
export function OnboardingBrand({ align = 'center' }: { align?: 'center' | 'start' }) {
  const colors = useThemeColors();
  return (
    <div style={{ display: 'flex', flexDirection: 'column', alignItems: align === 'center' ? 'center' : 'flex-start', gap: 12 }}>
      <div aria-hidden style={{
        width: 64, height: 64, borderRadius: 18, background: colors.primary, display: 'flex', alignItems: 'center', justifyContent: 'center',
        boxShadow: '0 8px 20px rgba(0, 0, 0, 0.12)',
      }}>
        <Icon name="pen" size={30} color={colors.onPrimary} />
      </div>
      <AppText as="h1" fontRole="heading" style={{ margin: 0, fontSize: 30, lineHeight: '36px', color: colors.onSurface }}>Tavrin</AppText>
    </div>
  );
}

/** The brand with the product's tagline and description. */
export function OnboardingOverview({ align = 'center' }: { align?: 'center' | 'start' }) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  return (
    <div style={{ display: 'flex', flexDirection: 'column', alignItems: align === 'center' ? 'center' : 'flex-start', gap: 12, textAlign: align === 'center' ? 'center' : 'start', maxWidth: 520 }}>
      <OnboardingBrand align={align} />
      <AppText as="p" fontRole="heading" style={{ margin: 0, fontSize: 20, lineHeight: '28px', color: colors.onSurface }}>{t('onboarding.start.tagline')}</AppText>
      <AppText as="p" style={{ margin: 0, fontSize: 15, lineHeight: '23px', color: colors.onSurfaceVariant }}>{t('onboarding.start.description')}</AppText>
    </div>
  );
}
