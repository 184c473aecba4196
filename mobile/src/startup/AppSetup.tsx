import { useCallback, useEffect, useRef, useState, useSyncExternalStore, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { databaseUpgradeProgress, getSyncDatabase, isDatabaseUpgrading, subscribeDatabaseUpgrade } from '@/database';
import { restoreMobileIdentitySession } from '@/identity';
import { userFacingError } from '@/errors';
import { AppText, ScreenState, TavrinLoading } from '@/kit';
import { captureAppInitializationFailure } from '@/monitoring';
import { preferencesStorage } from '@/storage';
import { useTheme } from '@/theme';
import { initializeI18n } from './initializeI18n';
import { useIsRestoring } from './queryCache';
import { runSetupSteps, SETUP_STEP_TIMEOUT_MS, watchdogMessage, type SetupOperations, type StepHold } from './setupSteps';
import { startupTestHooks, testStepDelay } from './testHooks';

const delayed = (step: string, operation: () => Promise<unknown>) => async () => {
  await testStepDelay(step);
  return operation();
};

/** The operations of the four set-up steps in this page. */
export const setupOperations: SetupOperations = {
  translations: delayed('i18n', initializeI18n),
  settings: delayed('preferences', () => preferencesStorage.get('settings')),
  database: delayed('local database', async () => {
    const database = await getSyncDatabase();
    const hooks = startupTestHooks();
    if (hooks) hooks.database = database;
  }),
  session: delayed('device session', restoreMobileIdentitySession),
};

/** An upgrade of the library's database: the step waits for it instead of timing it out. */
const databaseUpgrade: StepHold = { active: isDatabaseUpgrading, subscribe: subscribeDatabaseUpgrade };

function StepRunner({ upgrading, onReady, onFailure }: { upgrading: boolean; onReady(): void; onFailure(error: Error): void }) {
  const { ready: themeReady, fontsLoaded } = useTheme();
  const restoring = useIsRestoring();
  const started = useRef(false);

  useEffect(() => {
    if (started.current || !themeReady || restoring) return;
    started.current = true;
    runSetupSteps(setupOperations, SETUP_STEP_TIMEOUT_MS, databaseUpgrade).then(onReady, onFailure);
  }, [themeReady, restoring, onReady, onFailure]);

  // The watchdog restarts whenever one of the local resources changes, and rests while the library is upgraded.
  useEffect(() => {
    if (upgrading) return undefined;
    const timer = setTimeout(() => onFailure(new Error(watchdogMessage(themeReady, fontsLoaded, restoring))), SETUP_STEP_TIMEOUT_MS);
    return () => clearTimeout(timer);
  }, [themeReady, fontsLoaded, restoring, upgrading, onFailure]);
  return null;
}

// The upgrade's progress in words under the animation: which step of how many runs now.
function UpgradeProgressText() {
  const { t } = useTranslation();
  const progress = useSyncExternalStore(subscribeDatabaseUpgrade, databaseUpgradeProgress);
  const text = progress === null
    ? t('common.startup.upgrading')
    : t('common.startup.upgradeProgress', { step: Math.min(progress.done + 1, progress.total), count: progress.total });
  return <AppText as="p" role="status" aria-live="polite" data-testid="upgrade-progress" style={{ textAlign: 'center', maxWidth: 420 }}>{text}</AppText>;
}

type SetupState = { kind: 'booting' } | { kind: 'ready' } | { kind: 'failed'; error: Error };

/** Runs the set-up steps with their limits and watchdog; renders its children once all succeeded. */
export function AppSetup({ children }: { children: ReactNode }) {
  const { t } = useTranslation();
  const [attempt, setAttempt] = useState(0);
  const [state, setState] = useState<SetupState>({ kind: 'booting' });
  const attemptRef = useRef(0);
  const settled = useRef(false);
  const upgrading = useSyncExternalStore(subscribeDatabaseUpgrade, isDatabaseUpgrading);

  const finish = useCallback((next: SetupState, forAttempt: number) => {
    // A late result of an older attempt, or a second outcome of this one, changes nothing.
    if (forAttempt !== attemptRef.current || settled.current) return;
    settled.current = true;
    if (next.kind === 'failed') captureAppInitializationFailure(next.error);
    setState(next);
  }, []);
  const onReady = useCallback(() => finish({ kind: 'ready' }, attempt), [finish, attempt]);
  const onFailure = useCallback((error: Error) => finish({ kind: 'failed', error }, attempt), [finish, attempt]);

  const retry = () => {
    attemptRef.current += 1;
    settled.current = false;
    setAttempt(attemptRef.current);
    setState({ kind: 'booting' });
  };

  if (state.kind === 'ready') return <>{children}</>;
  if (state.kind === 'failed') {
    // The raw cause stays on the notice for diagnosis.
    return (
      <div className="startup-failure" data-error={state.error.message} style={{ display: 'flex', flex: 1 }}>
        <ScreenState kind="error" title={t('common.startup.failureTitle')} description={userFacingError(state.error, 'common.startup.failureDescription')}
          actionLabel={t('common.startup.retry')} onAction={retry} />
      </div>
    );
  }
  return (
    <>
      <TavrinLoading presentation="screen" label={t(upgrading ? 'common.startup.upgrading' : 'common.startup.loading')}>
        {upgrading ? <UpgradeProgressText /> : null}
      </TavrinLoading>
      <StepRunner key={attempt} upgrading={upgrading} onReady={onReady} onFailure={onFailure} />
    </>
  );
}
