import type { ReactNode } from 'react';
import { parseBlockDecoration } from '@/editor/markdown/blockComments';
import { useThemeColors } from '@/kit/useThemeColors';

/** The colour a block decoration gives its text: primary, green or red, else none. */
export function useDecorationColor(text: string): string | undefined {
  const colors = useThemeColors();
  const { color } = parseBlockDecoration(text).decoration;
  return color === 'primary' ? colors.primary : color === 'green' ? colors.activityGrass4 : color === 'red' ? colors.error : undefined;
}

/** A block's frame, handing the colour of its decoration to its content. */
export function BlockDecorationFrame({ text, children }: { text: string; children: ReactNode | ((color: string | undefined) => ReactNode) }) {
  const color = useDecorationColor(text);
  return <div style={{ position: 'relative', borderRadius: 16 }}>{typeof children === 'function' ? children(color) : children}</div>;
}
