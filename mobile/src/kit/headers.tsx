import { useEffect, type CSSProperties, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { withAlpha } from '@/theme/colors';
import { AppText } from './AppText';
import { BackdropBlur } from './BackdropBlur';
import { IconButton } from './Button';
import { useFloatingTabInset } from './floatingTabInset';
import { useSchemeName, useThemeColors } from './useThemeColors';
import { useViewportSpacing } from './viewportSpacing';

/** Props of `ScreenHeader`. */
export interface ScreenHeaderProps {
  title: string;
  description?: ReactNode;
  onBack?: () => void;
  backLabel?: string;
  backIcon?: string;
  actions?: ReactNode;
}

/** A screen's title row with an optional back button and actions, and a description under it. */
export function ScreenHeader({ title, description, onBack, backLabel, backIcon = 'arrow-left', actions }: ScreenHeaderProps) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  return (
    <header>
      <div style={{ display: 'flex', alignItems: 'center', minHeight: 44 }}>
        {onBack ? <IconButton icon={backIcon} accessibilityLabel={backLabel ?? t('appMessages.message103')} onPress={onBack} style={{ marginRight: 8 }} /> : null}
        <AppText as="h1" role="heading" className="text-xl" style={{ flex: 1, color: colors.onBackground }}>{title}</AppText>
        {actions ? <div style={{ display: 'flex', alignItems: 'center', marginLeft: 16 }}>{actions}</div> : null}
      </div>
      {description ? (
        <AppText as="p" className="leading-5" style={{ marginTop: 4, marginLeft: onBack ? 52 : 0, color: colors.onSurfaceVariant }}>{description}</AppText>
      ) : null}
    </header>
  );
}

/** A translucent bar background that takes no touches. */
export function HeaderBackdrop() {
  const colors = useThemeColors();
  const dark = useSchemeName() === 'dark';
  return (
    <div aria-hidden style={{ position: 'absolute', inset: 0, pointerEvents: 'none', borderBottom: `1px solid ${withAlpha(colors.outlineVariant, 0x80)}` }}>
      <BackdropBlur intensity={28} tint={dark ? 'dark' : 'light'} style={{ background: withAlpha(colors.background, dark ? 0xc7 : 0xb8) }} />
    </div>
  );
}

/** Props of `DetailHeader`. */
export interface DetailHeaderProps {
  title?: string;
  onBack?: () => void;
  actions?: ReactNode;
  center?: ReactNode;
  style?: CSSProperties;
  compactActions?: boolean;
}

/** The title bar of detail screens: back button, title or centre slot, and actions. */
export function DetailHeader({ title, onBack, actions, center, style, compactActions = false }: DetailHeaderProps) {
  const { t } = useTranslation();
  const { scale, pagePadding } = useViewportSpacing();
  return (
    <div style={{ position: 'relative', display: 'flex', alignItems: 'center', minHeight: Math.max(48, 56 * scale), padding: `0 ${(pagePadding * 2) / 3}px`, ...style }}>
      <HeaderBackdrop />
      {onBack ? <IconButton icon="arrow-left" accessibilityLabel={t('common.actions.back')} onPress={onBack} style={{ position: 'relative' }} /> : null}
      <div style={{ flex: 1, padding: '0 8px', position: 'relative', minWidth: 0 }}>
        {center ?? <AppText as="h1" role="heading" className="text-lg leading-7">{title}</AppText>}
      </div>
      {actions ? <div style={{ display: 'flex', gap: compactActions ? 8 : 12, position: 'relative' }}>{actions}</div> : null}
    </div>
  );
}

/**
 * The bar at a screen's foot; while the floating tab bar shows, it keeps the bar's room below itself,
 * else the safe-area bottom inset + 12 px.
 */
export function ScreenFooter({ children }: { children?: ReactNode }) {
  const { pagePadding, scale } = useViewportSpacing();
  const { inset, registerFooter } = useFloatingTabInset();
  // A registered footer takes the tab bar's room itself, so the content frame drops its own.
  useEffect(() => registerFooter(), [registerFooter]);
  return (
    <footer
      style={{
        display: 'flex', gap: 8 * scale, padding: `${12 * scale}px ${(pagePadding * 5) / 6}px`,
        paddingBottom: inset > 0 ? inset : 'calc(env(safe-area-inset-bottom, 0px) + 12px)',
      }}
    >
      {children}
    </footer>
  );
}
