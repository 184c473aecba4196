import { withAlpha } from '@/theme/colors';
import { AppText } from './AppText';
import { useThemeColors } from './useThemeColors';

/** Props of `Toggle`. */
export interface ToggleProps {
  value: boolean;
  label?: string;
  onValueChange?: (value: boolean) => void;
  disabled?: boolean;
}

/** A 50 x 30 px switch whose knob slides from 3 px to 23 px. */
export function Toggle({ value, label, onValueChange, disabled = false }: ToggleProps) {
  const colors = useThemeColors();
  return (
    <button
      type="button"
      role="switch"
      aria-checked={value}
      aria-label={label}
      disabled={disabled}
      className="kit-toggle"
      style={{ opacity: disabled ? 0.5 : undefined }}
      onClick={() => onValueChange?.(!value)}
    >
      <span
        className="kit-toggle-track"
        style={{ background: value ? colors.primary : colors.surfaceContainerHigh, borderColor: value ? withAlpha(colors.primary, 0x66) : colors.outlineVariant }}
      >
        <span className="kit-toggle-knob" style={{ background: colors.surface, transform: `translateX(${value ? 23 : 3}px)` }}>
          <span style={{ background: withAlpha(colors.onSurface, 0x18) }} />
        </span>
      </span>
      {label ? <AppText className="kit-visually-hidden">{label}</AppText> : null}
    </button>
  );
}
