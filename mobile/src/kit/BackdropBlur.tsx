import type { CSSProperties, ReactNode } from 'react';
import { useThemeColors } from './useThemeColors';

/** A backdrop blur over a translucent tint where the platform has one. */
export function BackdropBlur({ intensity = 50, tint, style }: { intensity?: number; tint?: 'light' | 'dark'; style?: CSSProperties }) {
  const colors = useThemeColors();
  const blur = 0.2 * Math.min(intensity, 100);
  const veil = tint === 'dark' ? 'rgba(0, 0, 0, 0.35)' : tint === 'light' ? 'rgba(255, 255, 255, 0.35)' : `${colors.background}59`;
  return (
    <div
      aria-hidden
      style={{ position: 'absolute', inset: 0, pointerEvents: 'none', backdropFilter: `saturate(180%) blur(${blur}px)`, WebkitBackdropFilter: `saturate(180%) blur(${blur}px)`, background: veil, ...style }}
    />
  );
}

/** Marks the content a `BackdropBlur` blurs (the page itself here). */
export function BackdropBlurTarget({ children }: { children?: ReactNode }) {
  return <>{children}</>;
}
