import type { CSSProperties, ReactNode } from 'react';
import { useThemeColors } from './useThemeColors';

/** A bordered box with 16 px corners and padding. */
export function Card({ tone = 'default', children, style }: { tone?: 'default' | 'muted' | 'error'; children?: ReactNode; style?: CSSProperties }) {
  const colors = useThemeColors();
  const look = tone === 'error' ? { borderColor: colors.error, background: colors.errorContainer }
    : tone === 'muted' ? { borderColor: colors.outlineVariant, background: colors.surfaceVariant }
      : { borderColor: colors.outlineVariant, background: colors.surface };
  return <div className="kit-card" style={{ ...look, ...style }}>{children}</div>;
}

/** A 1 px line, hidden from assistive technology. */
export function Divider({ style }: { style?: CSSProperties }) {
  const colors = useThemeColors();
  return <div aria-hidden style={{ height: 1, background: colors.outlineVariant, ...style }} />;
}
