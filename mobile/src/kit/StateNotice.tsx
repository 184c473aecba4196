import { useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { theme, type ColorScheme } from '@/theme/colors';
import { useOptionalTheme } from '@/theme/ThemeContext';
import { useSystemColorScheme } from '@/theme/useSystemColorScheme';
import { AppText } from './AppText';
import { Icon } from './Icon';
import { TavrinLoading } from './TavrinLoading';
import { useViewportSpacing } from './viewportSpacing';

/** Props of `StateNotice`. */
export interface StateNoticeProps {
  kind: string;
  compact?: boolean;
  icon?: string;
  title?: string;
  description?: ReactNode;
  actionLabel?: string;
  onAction?: () => void;
  secondaryActionLabel?: string;
  onSecondaryAction?: () => void;
  colors: ColorScheme;
}

/** An icon tile, title, description and up to two actions, for empty and error states. */
export function StateNotice({ kind, compact = false, icon, title, description, actionLabel, onAction, secondaryActionLabel, onSecondaryAction, colors }: StateNoticeProps) {
  const viewport = useViewportSpacing();
  const root = useRef<HTMLDivElement>(null);
  const [ownHeight, setOwnHeight] = useState<number | null>(null);
  useLayoutEffect(() => {
    if (!compact && root.current) setOwnHeight(root.current.clientHeight || null);
  }, [compact]);
  const scale = !compact && ownHeight ? Math.min(viewport.scale, Math.max(0.6, ownHeight / 440)) : viewport.scale;
  const error = kind === 'error';
  const tile = (compact ? 48 : 80) * scale;
  const column = (
    <div style={{ display: 'flex', flexDirection: 'column', alignItems: 'center', maxWidth: 360, width: '100%', textAlign: 'center' }}>
      <div style={{ width: tile, height: tile, borderRadius: compact ? 16 : 28, background: colors.surfaceContainerLow, border: `1px solid ${colors.outlineVariant}`, display: 'flex', alignItems: 'center', justifyContent: 'center', marginBottom: (compact ? 16 : 26) * scale }}>
        <Icon name={error ? 'warning' : icon ?? 'book-opened'} size={(compact ? 24 : 34) * scale} color={error ? colors.error : colors.onSurface} />
      </div>
      {title ? (
        <AppText as="h2" fontRole="heading" style={compact ? { fontSize: 16, lineHeight: '24px', color: colors.onSurface } : { fontSize: Math.max(18, 22 * scale), lineHeight: `${Math.max(25, 31 * scale)}px`, color: colors.onSurface }}>{title}</AppText>
      ) : null}
      {description ? (
        <AppText as="p" style={{ marginTop: 12 * scale, fontSize: 14, lineHeight: `${Math.max(20, 23 * scale)}px`, color: colors.onSurfaceVariant }}>{description}</AppText>
      ) : null}
      {actionLabel || secondaryActionLabel ? (
        <div style={{ display: 'flex', gap: 12, width: '100%', maxWidth: secondaryActionLabel ? 360 : 240, marginTop: (compact ? 20 : 30) * scale }}>
          {secondaryActionLabel ? (
            <button type="button" className="kit-notice-action" style={{ border: `1px solid ${colors.outline}`, color: colors.onSurface }} onClick={onSecondaryAction}>
              <AppText fontRole="heading" style={{ fontSize: 14, color: colors.onSurface }}>{secondaryActionLabel}</AppText>
            </button>
          ) : null}
          {actionLabel ? (
            <button type="button" className="kit-notice-action" style={{ background: colors.primary }} onClick={onAction}>
              <AppText fontRole="heading" style={{ fontSize: 14, color: colors.onPrimary }}>{actionLabel}</AppText>
            </button>
          ) : null}
        </div>
      ) : null}
    </div>
  );
  if (compact) return <div style={{ display: 'flex', justifyContent: 'center', padding: `${24 * scale}px 16px` }}>{column}</div>;
  return (
    <div ref={root} style={{ flex: 1, minHeight: '100%', overflowY: 'auto', background: colors.background, display: 'flex', alignItems: 'center', justifyContent: 'center', padding: `${48 * scale}px ${28 * scale}px` }}>
      {column}
    </div>
  );
}

/** Props of `ScreenState`. */
export interface ScreenStateProps {
  kind: 'loading' | 'error' | 'empty' | (string & {});
  loadingPresentation?: 'quiet' | 'delayed';
  title?: string;
  description?: ReactNode;
  actionLabel?: string;
  onAction?: () => void;
  compact?: boolean;
  icon?: string;
}

/** A whole screen's loading, error or empty state in the current scheme (or the system's base scheme). */
export function ScreenState({ kind, loadingPresentation = 'quiet', title, description, actionLabel, onAction, compact, icon }: ScreenStateProps) {
  const current = useOptionalTheme();
  const system = useSystemColorScheme();
  const colors = current ? current.tokens[current.colorScheme] : theme[system];
  if (kind === 'loading') {
    if (loadingPresentation === 'delayed') return <TavrinLoading presentation="screen" label={title} delayMs={800} />;
    return <div role="progressbar" aria-busy="true" aria-label={title} style={{ flex: 1, minHeight: '100%' }} />;
  }
  return <StateNotice kind={kind} compact={compact} icon={icon} title={title} description={description} actionLabel={actionLabel} onAction={onAction} colors={colors} />;
}
