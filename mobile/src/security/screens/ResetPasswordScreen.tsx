import { useTranslation } from 'react-i18next';
import { useSearchParams } from 'react-router';
import { AppText } from '@/kit/AppText';
import { useThemeColors } from '@/kit/useThemeColors';
import { SecurityScreen } from './SecurityScreen';

/** The page of a password reset link: it tells whether the link carried its token. It offers no action. */
export function ResetPasswordScreen() {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const [params] = useSearchParams();
  const token = params.get('token');
  return (
    <SecurityScreen testId="reset-password">
      <div style={{ width: '100%', maxWidth: 420, display: 'flex', flexDirection: 'column', gap: 12, textAlign: 'center' }}>
        <AppText as="h1" fontRole="heading" style={{ fontSize: 22, lineHeight: '30px', color: colors.onSurface }}>
          {t('security.resetPassword.title')}
        </AppText>
        <AppText as="p" style={{ fontSize: 15, lineHeight: '22px', color: colors.onSurfaceVariant }}>
          {t(token ? 'security.resetPassword.tokenReceived' : 'security.resetPassword.tokenMissing')}
        </AppText>
      </div>
    </SecurityScreen>
  );
}
