import { useId, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { AppText } from '@/kit/AppText';
import { Button } from '@/kit/Button';
import { useThemeColors } from '@/kit/useThemeColors';
import { withAlpha } from '@/theme/colors';

/**
 * A confirmation drawn over the archive panel: title, hint, optional content, the error after a failure,
 * and cancel / confirm. It cannot be cancelled while its action runs.
 */
export function VersionDialog({ visible, title, hint, error, confirmLabel, busy, onCancel, onConfirm, children }: {
  visible: boolean;
  title: string;
  hint?: string;
  error?: string;
  confirmLabel: string;
  busy: boolean;
  onCancel(): void;
  onConfirm(): void;
  children?: ReactNode;
}) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const titleId = useId();
  if (!visible) return null;
  return (
    <div style={{ position: 'fixed', inset: 0, zIndex: 20, display: 'grid', placeItems: 'center', padding: 16, background: withAlpha(colors.scrim, 0x80) }}
      onKeyDown={(event) => {
        if (event.key === 'Escape' && !busy) {
          event.stopPropagation();
          onCancel();
        }
      }}>
      <div role="dialog" aria-modal="true" aria-labelledby={titleId}
        style={{ width: '100%', maxWidth: 420, background: colors.surface, borderRadius: 16, padding: 20, display: 'flex', flexDirection: 'column', gap: 12,
          border: `1px solid ${colors.outlineVariant}` }}>
        <AppText as="h2" id={titleId} className="text-lg" style={{ margin: 0 }}>{title}</AppText>
        {hint ? <AppText as="p" style={{ margin: 0, color: colors.onSurfaceVariant }}>{hint}</AppText> : null}
        {children}
        {error ? <AppText as="p" role="alert" style={{ margin: 0, color: colors.error }}>{error}</AppText> : null}
        <div style={{ display: 'flex', justifyContent: 'flex-end', gap: 8 }}>
          <Button label={t('common.actions.cancel')} variant="secondary" disabled={busy} onPress={onCancel} />
          <Button label={confirmLabel} loading={busy} onPress={onConfirm} />
        </div>
      </div>
    </div>
  );
}
