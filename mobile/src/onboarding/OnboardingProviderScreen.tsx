import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { Navigate } from 'react-router';
import { CoachmarkTarget } from '@/coachmarks/CoachmarkTarget';
import { useExternalAuthenticationShownInPlace } from '@/identity';
import { i18n } from '@/i18n';
import { AppText } from '@/kit/AppText';
import { Button, IconButton } from '@/kit/Button';
import { Icon } from '@/kit/Icon';
import { ScreenState } from '@/kit/StateNotice';
import { TavrinLoading } from '@/kit/TavrinLoading';
import { useThemeColors } from '@/kit/useThemeColors';
import { useWindowWidth } from '@/kit/viewportSpacing';
import { LibraryTransferLoading } from '@/library/transfer/LibraryTransferLoading';
import { DESKTOP_SIZE, Modal } from '@/overlay';
import { OnboardingLoading } from './OnboardingLoading';
import { OnboardingPageLayout, OnboardingScaffold } from './OnboardingScaffold';
import { ONBOARDING_PATH } from './onboardingStorageKeys';
import { useOnboardingRecovery, type RecoveryProviderOption } from './useOnboardingRecovery';

type RecoveryModel = ReturnType<typeof useOnboardingRecovery>;

function ProviderOption({ option, model }: { option: RecoveryProviderOption; model: RecoveryModel }) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const disabled = !option.available || model.busy;
  return (
    <button
      type="button"
      data-testid={`recovery-provider-${option.kind}`}
      disabled={disabled}
      aria-busy={model.busyProvider === option.kind || undefined}
      onClick={() => void model.choose(option.kind)}
      style={{
        display: 'flex', alignItems: 'center', gap: 14, width: '100%', padding: 16, borderRadius: 16, textAlign: 'start',
        border: `1px solid ${colors.outlineVariant}`, background: colors.surface, opacity: disabled ? 0.5 : 1, cursor: disabled ? 'default' : 'pointer',
      }}
    >
      <Icon name={option.kind} size={26} />
      <span style={{ flex: 1, display: 'flex', flexDirection: 'column', gap: 4 }}>
        <AppText fontRole="heading" style={{ fontSize: 15, color: colors.onSurface }}>{t(option.titleKey)}</AppText>
        <AppText style={{ fontSize: 13, lineHeight: '19px', color: colors.onSurfaceVariant }}>{t(option.descriptionKey)}</AppText>
      </span>
      {model.busyProvider === option.kind ? <TavrinLoading presentation="inline" /> : <Icon name="arrow-right-ios" size={20} color={colors.onSurfaceVariant} />}
    </button>
  );
}

function Notice({ tone = 'default', children }: { tone?: 'default' | 'error'; children: ReactNode }) {
  const colors = useThemeColors();
  return (
    <div style={{
      padding: 16, borderRadius: 16, display: 'flex', flexDirection: 'column', gap: 10,
      border: `1px solid ${tone === 'error' ? colors.error : colors.outlineVariant}`, background: tone === 'error' ? colors.errorContainer : colors.surfaceContainerLow,
    }}>
      {children}
    </div>
  );
}

function DeletionCard({ model }: { model: RecoveryModel }) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  if (model.deletion === null) return null;
  const scheduledAt = new Intl.DateTimeFormat(i18n.language, { dateStyle: 'long' }).format(new Date(model.deletion.scheduledAt));
  return (
    <Notice tone="error">
      <AppText fontRole="heading" style={{ fontSize: 15, color: colors.onErrorContainer }}>{t('libraryTransfer.deletionTitle')}</AppText>
      <AppText style={{ fontSize: 14, lineHeight: '21px', color: colors.onErrorContainer }}>
        {t('libraryTransfer.deletionPending', { days: model.deletion.days, count: model.deletion.days, scheduledAt })}
      </AppText>
      <div style={{ display: 'flex', gap: 8, flexWrap: 'wrap' }}>
        <Button label={t('libraryTransfer.cancelDeletionAndRecover')} size="sm" disabled={model.busy} onPress={model.cancelDeletionAndRecover} />
        <Button label={t('libraryTransfer.keepDeletion')} size="sm" variant="secondary" disabled={model.busy} onPress={model.keepDeletion} />
      </div>
    </Notice>
  );
}

/** The options (or the browser sign-in that waits), then whatever the last attempt left: deletion card, error, local-only exit. */
function RecoveryBody({ model }: { model: RecoveryModel }) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  useExternalAuthenticationShownInPlace(model.authentication !== null);
  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 14 }}>
      {model.authentication !== null ? (
        <Notice>
          <AppText style={{ fontSize: 14, lineHeight: '21px', color: colors.onSurface }}>{t('common.externalAuthentication.waiting')}</AppText>
          <Button label={t('common.externalAuthentication.cancel')} variant="secondary" size="sm" onPress={model.authentication.cancel} />
        </Notice>
      ) : (
        <CoachmarkTarget id="recovery.provider">
          <div style={{ display: 'flex', flexDirection: 'column', gap: 10 }}>
            {model.options.map((option) => <ProviderOption key={option.kind} option={option} model={model} />)}
          </div>
        </CoachmarkTarget>
      )}
      <DeletionCard model={model} />
      {model.error !== null ? (
        <AppText as="p" role="alert" data-testid="recovery-error" style={{ margin: 0, fontSize: 14, lineHeight: '20px', color: colors.error, whiteSpace: 'pre-wrap' }}>
          {model.error}
        </AppText>
      ) : null}
      {model.localOnly ? (
        <Notice>
          <AppText style={{ fontSize: 14, lineHeight: '21px', color: colors.onSurface }}>{t('libraryTransfer.localOnlyDescription')}</AppText>
          <Button label={t('libraryTransfer.continueLocally')} fullWidth disabled={model.busy} loading={model.localEntry} onPress={() => void model.continueLocally()} />
        </Notice>
      ) : null}
    </div>
  );
}

/** The library transfer's own view while a recovery runs, with the step it is at: records, pictures, importing. */
export function RecoveryProgress({ model, overlay }: { model: Pick<RecoveryModel, 'progress'>; overlay: boolean }) {
  return <LibraryTransferLoading progress={model.progress} presentation={overlay ? 'overlay' : 'screen'} />;
}

function WideProviderScreen({ model }: { model: RecoveryModel }) {
  const { t } = useTranslation();
  const close = () => {
    if (model.authentication !== null) model.authentication.cancel();
    else void model.back();
  };
  return (
    <OnboardingScaffold wide testId="onboarding-provider">
      <OnboardingPageLayout />
      <Modal
        visible
        icon="cloud"
        title={t('onboarding.recovery.title')}
        description={t('onboarding.recovery.description')}
        dismissible={!model.localEntry && (!model.recovering || model.authentication !== null)}
        onClose={close}
      >
        <RecoveryBody model={model} />
      </Modal>
      {model.recovering && !model.waitingForDecision ? <RecoveryProgress model={model} overlay /> : null}
    </OnboardingScaffold>
  );
}

function NarrowProviderScreen({ model }: { model: RecoveryModel }) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  if (model.recovering && !model.waitingForDecision && model.authentication === null) return <RecoveryProgress model={model} overlay={false} />;
  return (
    <OnboardingScaffold testId="onboarding-provider">
      <div style={{ display: 'flex', alignItems: 'center', gap: 4, marginLeft: -12 }}>
        <IconButton icon="arrow-left" accessibilityLabel={t('onboarding.recovery.back')} disabled={model.busy} onPress={() => void model.back()} />
        <AppText style={{ fontSize: 15, color: colors.onSurface }}>{t('onboarding.recovery.back')}</AppText>
      </div>
      <div style={{ display: 'flex', flexDirection: 'column', gap: 8, margin: '16px 0 20px' }}>
        <AppText as="h1" fontRole="heading" style={{ margin: 0, fontSize: 24, lineHeight: '32px', color: colors.onSurface }}>{t('onboarding.recovery.title')}</AppText>
        <AppText as="p" style={{ margin: 0, fontSize: 15, lineHeight: '23px', color: colors.onSurfaceVariant }}>{t('onboarding.recovery.description')}</AppText>
      </div>
      <RecoveryBody model={model} />
    </OnboardingScaffold>
  );
}

/** The recovery's provider screen: choose the cloud that holds the library, or leave for a local library when it cannot be recovered. */
export function OnboardingProviderScreen() {
  const { t } = useTranslation();
  const model = useOnboardingRecovery();
  const wide = useWindowWidth() >= DESKTOP_SIZE;
  if (model.intentFailure !== null) {
    return <ScreenState kind="error" title={t('common.startup.failureTitle')} description={model.intentFailure} actionLabel={t('common.startup.retry')} onAction={model.retry} />;
  }
  if (model.redirectToStart) return <Navigate to={ONBOARDING_PATH} replace />;
  if (model.loading) return <OnboardingLoading />;
  return wide ? <WideProviderScreen model={model} /> : <NarrowProviderScreen model={model} />;
}
