import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { Navigate, useLocation } from 'react-router';
import { TavrinLoading } from '@/kit/TavrinLoading';
import { useAppSecurity } from '../AppSecurityProvider';
import { appUnlockPath } from './returnTo';
import { SecurityCheckFailure } from './SecurityCheckFailure';

/**
 * Stands in front of every library screen: a locked app goes to the unlock route with the current path to come
 * back to; an unlocked app, or one without a password, shows the screens.
 */
export function AppSecurityGate({ children }: { children?: ReactNode }) {
  const { t } = useTranslation();
  const { status, refresh } = useAppSecurity();
  const { pathname, search } = useLocation();
  if (status === 'failed') return <SecurityCheckFailure onRetry={refresh} />;
  if (status === 'loading') return <TavrinLoading presentation="screen" transparentBackground label={t('appMessages.message122')} />;
  if (status === 'locked') return <Navigate to={appUnlockPath(pathname + search)} replace />;
  return <>{children}</>;
}
