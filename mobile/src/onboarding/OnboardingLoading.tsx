import { useTranslation } from 'react-i18next';
import { TavrinLoading } from '@/kit/TavrinLoading';

/** The onboarding's loading view. */
export function OnboardingLoading() {
  const { t } = useTranslation();
  return <TavrinLoading presentation="screen" transparentBackground label={t('onboarding.loading')} />;
}
