import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { Navigate } from 'react-router';
import { AppText } from '@/kit/AppText';
import { useThemeColors } from '@/kit/useThemeColors';
import { useAppSecurity, type AppSecurityStatus } from '../AppSecurityProvider';
import { appUnlockPath, useReturnTo } from './returnTo';
import { SecurityCheckFailure } from './SecurityCheckFailure';
import { SecurityScreen } from './SecurityScreen';

function CheckingScreen() {
  const { t } = useTranslation();
  const colors = useThemeColors();
  return (
    <SecurityScreen testId="security-checking">
      <AppText style={{ color: colors.onSurfaceVariant }}>{t('appMessages.message122')}</AppText>
    </SecurityScreen>
  );
}

// Failure and checking look the same for both routes; `decide` chooses between the content and a redirect.
function SecurityRouteGate({ children, decide }: { children?: ReactNode; decide: (status: AppSecurityStatus, returnTo: string) => string | null }) {
  const { status, refresh } = useAppSecurity();
  const returnTo = useReturnTo();
  if (status === 'failed') return <SecurityCheckFailure onRetry={refresh} />;
  if (status === 'loading') return <CheckingScreen />;
  const redirect = decide(status, returnTo);
  return redirect === null ? <>{children}</> : <Navigate to={redirect} replace />;
}

/** Lets the first-password setup through only while no password exists; otherwise sends to the unlock route. */
export function PasswordSetupRouteGate({ children }: { children?: ReactNode }) {
  return <SecurityRouteGate decide={(status, returnTo) => (status === 'disabled' ? null : appUnlockPath(returnTo))}>{children}</SecurityRouteGate>;
}

/** Lets the unlock screen through only while the app is locked; otherwise goes on to the safe `returnTo`. */
export function PasswordUnlockRouteGate({ children }: { children?: ReactNode }) {
  return <SecurityRouteGate decide={(status, returnTo) => (status === 'locked' ? null : returnTo)}>{children}</SecurityRouteGate>;
}
