import { useTranslation } from 'react-i18next';
import { useExternalAuthentication, useExternalAuthenticationShownElsewhere } from '@/identity';
import { AppText, Button } from '@/kit';

/**
 * While a browser sign-in waits for the writer: a card above everything at the bottom, with a way to cancel it,
 * unless the screen in front shows the waiting sign-in itself.
 */
export function ExternalAuthenticationNotice() {
  const { t } = useTranslation();
  const authentication = useExternalAuthentication();
  const shownElsewhere = useExternalAuthenticationShownElsewhere();
  if (authentication === null || shownElsewhere) return null;
  return (
    <div
      data-testid="external-authentication-notice"
      style={{
        position: 'fixed', left: 20, right: 20, bottom: 24, zIndex: 10000, display: 'flex', alignItems: 'center', gap: 12,
        padding: 16, borderRadius: 16, background: 'var(--color-surface-container-high, #fff)', boxShadow: '0 4px 16px rgba(0, 0, 0, 0.16)',
      }}
    >
      <AppText role="status" aria-live="polite" style={{ flex: 1 }}>{t('common.externalAuthentication.waiting')}</AppText>
      <Button label={t('common.externalAuthentication.cancel')} variant="secondary" size="sm" onPress={authentication.cancel} />
    </div>
  );
}
