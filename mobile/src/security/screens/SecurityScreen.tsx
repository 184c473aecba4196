import type { ReactNode } from 'react';
import { useThemeColors } from '@/kit/useThemeColors';

/** A plain full-size screen in the current colour scheme, its content centred. */
export function SecurityScreen({ children, testId }: { children?: ReactNode; testId?: string }) {
  const colors = useThemeColors();
  return (
    <div data-testid={testId} style={{
      flex: 1, minHeight: '100%', display: 'flex', flexDirection: 'column', alignItems: 'center', justifyContent: 'center',
      background: colors.background, padding: 24,
    }}>
      {children}
    </div>
  );
}
