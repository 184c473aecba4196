import { useThemeColors } from '@/kit/useThemeColors';

/** Props of `PinDots`. */
export interface PinDotsProps {
  value: string;
  length?: number;
  compact?: boolean;
}

/** `length` dots, as many filled as the value has characters; announced as "entered/length". */
export function PinDots({ value, length = 6, compact = false }: PinDotsProps) {
  const colors = useThemeColors();
  const size = compact ? 10 : 14;
  return (
    <div role="img" aria-label={`${value.length}/${length}`} data-testid="pin-dots"
      style={{ display: 'flex', justifyContent: 'center', gap: compact ? 10 : 14, padding: compact ? '8px 0' : '16px 0' }}>
      {Array.from({ length }, (_, index) => (
        <span key={index} data-filled={index < value.length}
          style={{
            width: size, height: size, borderRadius: '50%', border: `1.5px solid ${colors.onSurface}`,
            background: index < value.length ? colors.onSurface : 'transparent',
          }} />
      ))}
    </div>
  );
}
