import { useCallback, useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { AppText } from '@/kit/AppText';
import { Button } from '@/kit/Button';
import { Icon } from '@/kit/Icon';
import { SwipeAction } from '@/kit/SwipeAction';
import { useThemeColors } from '@/kit/useThemeColors';
import { useWindowWidth } from '@/kit/viewportSpacing';
import { DESKTOP_SIZE } from '@/overlay';
import { preferencesStorage } from '@/storage';
import { OnboardingBrand } from './OnboardingBrand';
import { OnboardingLoading } from './OnboardingLoading';
import { OnboardingPageLayout, OnboardingScaffold } from './OnboardingScaffold';
import { WALKTHROUGH_SEEN_KEY } from './onboardingStorageKeys';
import { OnboardingWalkthrough } from './OnboardingWalkthrough';
import { useOnboardingStart } from './useOnboardingStart';

const FEATURES = [
  { icon: 'book', key: 'library' },
  { icon: 'pen', key: 'writing' },
  { icon: 'cloud', key: 'cloud' },
] as const;

function ErrorLine({ text }: { text: string | null }) {
  const colors = useThemeColors();
  if (text === null) return null;
  return <AppText as="p" role="alert" style={{ margin: 0, fontSize: 14, lineHeight: '20px', color: colors.error, whiteSpace: 'pre-wrap' }}>{text}</AppText>;
}

/** The start view on the wide layout: the product beside a card with the start and recover buttons. */
function WideStartView({ model }: { model: ReturnType<typeof useOnboardingStart> }) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  return (
    <div style={{ flex: 1, display: 'flex', alignItems: 'center', gap: 48, padding: '32px 0' }}>
      <div style={{ flex: 3, display: 'flex', flexDirection: 'column', gap: 20 }}>
        <OnboardingBrand align="start" />
        <AppText as="p" fontRole="heading" style={{ margin: 0, fontSize: 28, lineHeight: '36px', color: colors.onSurface }}>{t('onboarding.start.tagline')}</AppText>
        <AppText as="p" style={{ margin: 0, fontSize: 16, lineHeight: '25px', color: colors.onSurfaceVariant }}>{t('onboarding.start.description')}</AppText>
        <div style={{ display: 'grid', gridTemplateColumns: 'repeat(3, minmax(0, 1fr))', gap: 12 }}>
          {FEATURES.map(({ icon, key }) => (
            <div key={key} style={{ padding: 16, borderRadius: 16, border: `1px solid ${colors.outlineVariant}`, background: colors.surface, display: 'flex', flexDirection: 'column', gap: 8 }}>
              <Icon name={icon} size={22} />
              <AppText fontRole="heading" style={{ fontSize: 15, color: colors.onSurface }}>{t(`onboarding.start.features.${key}.title`)}</AppText>
              <AppText style={{ fontSize: 13, lineHeight: '19px', color: colors.onSurfaceVariant }}>{t(`onboarding.start.features.${key}.description`)}</AppText>
            </div>
          ))}
        </div>
      </div>
      <div style={{ flex: 2, padding: 28, borderRadius: 24, border: `1px solid ${colors.outlineVariant}`, background: colors.surface, display: 'flex', flexDirection: 'column', gap: 14, boxShadow: '0 16px 32px rgba(0, 0, 0, 0.08)' }}>
        <AppText as="h2" fontRole="heading" style={{ margin: 0, fontSize: 20, color: colors.onSurface }}>{t('onboarding.start.cardTitle')}</AppText>
        <AppText as="p" style={{ margin: 0, fontSize: 14, lineHeight: '21px', color: colors.onSurfaceVariant }}>{t('onboarding.start.cardDescription')}</AppText>
        <Button label={t('onboarding.start.create')} size="lg" fullWidth suffixIcon="arrow-right" disabled={model.busy} onPress={() => void model.start()} />
        <Button label={t('onboarding.start.recover')} variant="secondary" size="lg" fullWidth disabled={model.busy} onPress={() => void model.recover()} />
        <ErrorLine text={model.error} />
      </div>
    </div>
  );
}

/** The start view on the narrow layout: the overview, a slide-to-start control and a text button for recovery. */
function NarrowStartView({ model }: { model: ReturnType<typeof useOnboardingStart> }) {
  const { t } = useTranslation();
  return (
    <OnboardingPageLayout fitted>
      <div style={{ display: 'flex', flexDirection: 'column', gap: 12, paddingBottom: 16 }}>
        <SwipeAction label={t('onboarding.start.slideToStart')} disabled={model.busy} onComplete={() => void model.start()} />
        <Button label={t('onboarding.start.recover')} variant="ghost" disabled={model.busy} onPress={() => void model.recover()} />
        <ErrorLine text={model.error} />
      </div>
    </OnboardingPageLayout>
  );
}

function StartView() {
  const model = useOnboardingStart();
  const wide = useWindowWidth() >= DESKTOP_SIZE;
  return (
    <OnboardingScaffold wide={wide} testId="onboarding-start">
      {wide ? <WideStartView model={model} /> : <NarrowStartView model={model} />}
    </OnboardingScaffold>
  );
}

/** The first onboarding screen: the introduction until it was seen once, then the start view. */
export function OnboardingStartScreen() {
  const wide = useWindowWidth() >= DESKTOP_SIZE;
  const [seen, setSeen] = useState<boolean | null>(null);
  useEffect(() => {
    let current = true;
    // An unreadable preference shows the introduction again rather than blocking the start.
    preferencesStorage.get(WALKTHROUGH_SEEN_KEY).then((value) => current && setSeen(value === 'true'), () => current && setSeen(false));
    return () => {
      current = false;
    };
  }, []);
  const finished = useCallback(() => setSeen(true), []);
  if (seen === null) return <OnboardingLoading />;
  if (!seen) {
    return (
      <OnboardingScaffold wide={wide}>
        <OnboardingWalkthrough onFinished={finished} />
      </OnboardingScaffold>
    );
  }
  return <StartView />;
}
