import { useTranslation } from 'react-i18next';
import { Navigate } from 'react-router';
import { AppText } from '@/kit/AppText';
import { Button } from '@/kit/Button';
import { ScreenState } from '@/kit/StateNotice';
import { useThemeColors } from '@/kit/useThemeColors';
import { useWindowWidth } from '@/kit/viewportSpacing';
import { DESKTOP_SIZE } from '@/overlay';
import { LibraryCodeText } from './LibraryCodeText';
import { OnboardingLoading } from './OnboardingLoading';
import { OnboardingScaffold } from './OnboardingScaffold';
import { ONBOARDING_PATH } from './onboardingStorageKeys';
import { useNewLibraryCode } from './useNewLibraryCode';

type CodeModel = ReturnType<typeof useNewLibraryCode>;

function CodeCard({ code, model }: { code: string; model: CodeModel }) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const { feedback } = model;
  return (
    <div data-testid="library-code-card" style={{
      padding: 24, borderRadius: 24, border: `1px solid ${colors.outlineVariant}`, background: colors.surface, display: 'flex', flexDirection: 'column', gap: 14,
      boxShadow: '0 16px 32px rgba(0, 0, 0, 0.06)',
    }}>
      <AppText style={{ fontSize: 13, letterSpacing: 0.6, textTransform: 'uppercase', color: colors.onSurfaceVariant }}>{t('onboarding.result.myCode')}</AppText>
      <LibraryCodeText code={code} />
      <div style={{ display: 'flex', gap: 8, flexWrap: 'wrap' }}>
        <Button label={t('onboarding.result.copy')} prefixIcon="copy" size="sm" onPress={() => void model.copy()} />
        <Button label={t('onboarding.result.saveText')} prefixIcon="download" size="sm" variant="secondary" onPress={() => void model.saveAsText()} />
        <Button label={t('onboarding.result.saveImage')} prefixIcon="image" size="sm" variant="secondary" onPress={() => void model.saveAsImage()} />
      </div>
      <AppText as="p" role="status" aria-live="polite" data-testid="library-code-feedback"
        style={{ margin: 0, minHeight: 20, fontSize: 14, color: feedback?.tone === 'error' ? colors.error : colors.onSurfaceVariant }}>
        {feedback?.text ?? ''}
      </AppText>
    </div>
  );
}

function Footer({ model }: { model: CodeModel }) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 10 }}>
      <AppText as="p" style={{ margin: 0, fontSize: 13, lineHeight: '19px', color: colors.onSurfaceVariant }}>{t('onboarding.result.myTabHint')}</AppText>
      {model.error !== null ? (
        <AppText as="p" role="alert" style={{ margin: 0, fontSize: 14, lineHeight: '20px', color: colors.error, whiteSpace: 'pre-wrap' }}>{model.error}</AppText>
      ) : null}
      {model.ready
        ? <Button label={t('onboarding.result.enterLibrary')} size="lg" fullWidth suffixIcon="arrow-right" disabled={model.entering} onPress={() => void model.enterLibrary()} />
        : <Button label={t('common.renderFailure.retry')} size="lg" fullWidth variant="secondary" onPress={model.retry} />}
    </div>
  );
}

/** The new library's code screen: the code shown once, to copy or keep, and the way into the library. */
export function NewLibraryCodeScreen() {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const model = useNewLibraryCode();
  const wide = useWindowWidth() >= DESKTOP_SIZE;
  if (model.loading) return <OnboardingLoading />;
  if (model.redirectToStart) return <Navigate to={ONBOARDING_PATH} replace />;
  if (model.code === null) {
    return <ScreenState kind="error" description={model.error ?? undefined} actionLabel={t('common.renderFailure.retry')} onAction={model.retry} />;
  }
  return (
    <OnboardingScaffold testId="onboarding-result" footer={<Footer model={model} />}>
      <div style={{ flex: 1, display: 'flex', flexDirection: 'column', justifyContent: 'center', gap: 20, padding: wide ? '40px 0 12px' : '20px 0 12px' }}>
        <AppText as="h1" fontRole="heading" style={{ margin: 0, fontSize: wide ? 32 : 26, lineHeight: wide ? '40px' : '34px', color: colors.onSurface }}>
          {t('onboarding.result.createdTitle')}
        </AppText>
        <AppText as="p" style={{ margin: 0, fontSize: 16, lineHeight: '25px', color: colors.onSurfaceVariant }}>{t('onboarding.result.description')}</AppText>
        <CodeCard code={model.code} model={model} />
      </div>
    </OnboardingScaffold>
  );
}
