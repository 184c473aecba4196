import type { CSSProperties, ReactNode } from 'react';
import { useSchemeName } from '@/kit/useThemeColors';

/** A book's outline: 3 : 4, rounded 12 px, with a shadow that follows the scheme. */
export function BookShape({ width, children, style, testId }: { width?: number | string; children?: ReactNode; style?: CSSProperties; testId?: string }) {
  const dark = useSchemeName() === 'dark';
  return (
    <div data-testid={testId} style={{
      position: 'relative', width: width ?? '100%', aspectRatio: '3 / 4', borderRadius: 12, overflow: 'hidden', flexShrink: 0,
      boxShadow: `3px 7px 7px ${dark ? 'rgba(0, 0, 0, 0.35)' : 'rgba(89, 70, 52, 0.2)'}`, ...style,
    }}>
      {children}
    </div>
  );
}
