import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { withAlpha } from '@/theme/colors';
import { AppText } from '@/kit/AppText';
import { Button } from '@/kit/Button';
import { Icon } from '@/kit/Icon';
import { useThemeColors } from '@/kit/useThemeColors';
import { useViewportSpacing } from '@/kit/viewportSpacing';

/** Props of `DialogHeader`. */
export interface DialogHeaderProps {
  title?: string;
  description?: ReactNode;
  icon?: string;
  destructive?: boolean;
  /** The id the dialog's aria-labelledby points at. */
  titleId?: string;
}

/** The icon circle, title and description at the top of a dialog; a row on short viewports. */
export function DialogHeader({ title, description, icon = 'info', destructive = false, titleId }: DialogHeaderProps) {
  const colors = useThemeColors();
  const { scale, short } = useViewportSpacing();
  const accent = destructive ? colors.error : colors.primary;
  const circle = 56 * scale;
  return (
    <div style={{ display: 'flex', flexDirection: short ? 'row' : 'column', alignItems: 'center', gap: 12 * scale, paddingRight: short ? 32 : 0, textAlign: short ? 'left' : 'center' }}>
      <div style={{ width: circle, height: circle, flex: 'none', borderRadius: '50%', background: withAlpha(accent, 0x12), display: 'flex', alignItems: 'center', justifyContent: 'center' }}>
        <Icon name={icon} size={short ? 20 : 24} color={accent} />
      </div>
      <div style={{ display: 'flex', flexDirection: 'column', gap: short ? 4 : 12, alignItems: short ? 'flex-start' : 'center' }}>
        {title ? (
          <AppText as="h2" id={titleId} role="heading" fontRole="heading" className="text-lg leading-7" style={{ color: colors.onSurface }}>{title}</AppText>
        ) : null}
        {description ? (
          <AppText as="p" className={short ? 'text-sm leading-5' : 'text-sm leading-6'} style={{ color: colors.onSurfaceVariant }}>{description}</AppText>
        ) : null}
      </div>
    </div>
  );
}

/** The discard question under a dialog's header: keep editing, or discard the input. */
export function DiscardDraftPrompt({ onKeep, onDiscard }: { onKeep: () => void; onDiscard: () => void }) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 20 }}>
      <AppText as="p" className="text-sm leading-6" style={{ textAlign: 'center', color: colors.onSurfaceVariant }}>{t('common.discardDraft.description')}</AppText>
      <div style={{ display: 'flex', gap: 12 }}>
        <Button label={t('common.discardDraft.keep')} variant="ghost" shape="pill" style={{ flex: 1 }} onPress={onKeep} />
        <Button label={t('common.discardDraft.discard')} variant="danger" shape="pill" style={{ flex: 1 }} onPress={onDiscard} />
      </div>
    </div>
  );
}
