import { AppText } from './AppText';
import { useThemeColors } from './useThemeColors';

/** Props of `SegmentedControl`. */
export interface SegmentedControlProps<T extends string> {
  value: T;
  options: ReadonlyArray<{ value: T; label: string }>;
  onChange: (value: T) => void;
  label?: string;
  compact?: boolean;
  equalWidth?: boolean;
  selectedTone?: 'primary' | 'surface';
}

/** A pill of tabs, one selected. */
export function SegmentedControl<T extends string>({ value, options, onChange, label, compact = false, equalWidth = false, selectedTone = 'primary' }: SegmentedControlProps<T>) {
  const colors = useThemeColors();
  return (
    <div role="tablist" aria-label={label} className="kit-segmented" style={{ background: colors.surfaceContainerHigh, alignSelf: compact ? 'flex-end' : undefined }}>
      {options.map((option) => {
        const selected = option.value === value;
        const background = selected ? (selectedTone === 'primary' ? colors.primary : colors.surface) : 'transparent';
        const color = selected ? (selectedTone === 'primary' ? colors.onPrimary : colors.onSurface) : colors.onSurfaceVariant;
        return (
          <button
            key={option.value}
            type="button"
            role="tab"
            aria-selected={selected}
            className="kit-segment"
            style={{ background, padding: `0 ${compact ? 16 : 8}px`, flex: equalWidth ? 1 : undefined }}
            onClick={() => onChange(option.value)}
          >
            <AppText className="text-xs" style={{ color }}>{option.label}</AppText>
          </button>
        );
      })}
    </div>
  );
}
