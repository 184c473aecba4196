import { useEffect, useRef, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { env } from '@/api';
import { Button } from '@/kit';
import { Modal, useLifecycle } from '@/overlay';
import { isInsideShell } from '@/shell';
import { installedAppVersion } from './installedVersion';
import { openStoreUrl } from './openStoreUrl';
import {
  builtInUpdatePolicy, fetchUpdatePolicy, policyKey, resolveUpdateMode, targetVersion, type UpdatePolicy,
} from './updatePolicy';

/** Minimum time between two policy fetches. */
export const POLICY_REFETCH_INTERVAL_MS = 900_000;

/** Whether a fetch may start at `now` after the last attempt. */
export function policyFetchDue(lastAttempt: number, now: number): boolean {
  return now - lastAttempt >= POLICY_REFETCH_INTERVAL_MS;
}

function useFetchedPolicy(): UpdatePolicy | null {
  const { appState } = useLifecycle();
  const [policy, setPolicy] = useState<UpdatePolicy | null>(null);
  const lastAttempt = useRef(-Infinity);
  // An answer counts for as long as the gate is mounted, whatever the app state did meanwhile: the
  // 15-minute guard would otherwise block the fetch that could replace a dropped answer.
  const mounted = useRef(false);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  useEffect(() => {
    if (!isInsideShell() || appState !== 'active' || !policyFetchDue(lastAttempt.current, Date.now())) return;
    lastAttempt.current = Date.now();
    void fetchUpdatePolicy(env.EXPO_PUBLIC_WEB_URL, 'macos').then((fetched) => {
      if (mounted.current && fetched) setPolicy(fetched);
    });
  }, [appState]);
  return policy;
}

/** Covers the application with the update dialog when the installed version is too old for the policy. */
export function UpdateGate({ children }: { children: ReactNode }) {
  const { t } = useTranslation();
  const fetched = useFetchedPolicy();
  const [dismissed, setDismissed] = useState<string | null>(null);
  const [openFailed, setOpenFailed] = useState(false);
  const policy = fetched ?? builtInUpdatePolicy();
  const installed = installedAppVersion();
  const mode = resolveUpdateMode(installed, policy);
  const key = policyKey(policy);
  const force = mode === 'force';
  const visible = force || (mode === 'soft' && policy.storeUrl !== undefined && dismissed !== key);

  const updateNow = () => {
    setOpenFailed(false);
    if (policy.storeUrl === undefined) return setOpenFailed(true);
    openStoreUrl(policy.storeUrl).catch(() => setOpenFailed(true));
  };
  const dismiss = () => setDismissed(key);

  return (
    <>
      <div className="update-gate-content" inert={visible && force} aria-hidden={visible && force ? true : undefined}
        style={{ display: 'flex', flex: 1, minWidth: 0, minHeight: 0, pointerEvents: visible && force ? 'none' : undefined }}>
        {children}
      </div>
      <Modal visible={visible} compact dismissible={!force} onClose={force ? () => undefined : dismiss}
        title={t(force ? 'common.update.requiredTitle' : 'common.update.availableTitle')}
        description={t(force ? 'common.update.forceDescription' : 'common.update.availableDescription')}>
        <div className="update-gate-dialog" style={{ display: 'flex', flexDirection: 'column', gap: 12 }}>
          {openFailed ? <p role="alert">{t('common.update.openFailed')}</p> : null}
          <div style={{ display: 'flex', gap: 8, justifyContent: 'flex-end' }}>
            {force ? null : <Button variant="secondary" label={t('common.update.later')} onPress={dismiss} />}
            <Button label={t('common.update.updateNow')} onPress={updateNow} />
          </div>
          <small>{t('common.update.versions', { current: installed, target: targetVersion(policy) })}</small>
        </div>
      </Modal>
    </>
  );
}
