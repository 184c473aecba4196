import { useId } from 'react';
import { AppText } from '@/kit/AppText';
import { Icon } from '@/kit/Icon';
import { useThemeColors } from '@/kit/useThemeColors';

/** A row of a sheet: icon, label and an optional hint, read out as the label with the hint as its description. */
export function SheetAction({ label, hint, icon, disabled = false, selected, testId, onPress }: {
  label: string;
  hint?: string;
  icon?: string;
  disabled?: boolean;
  /** Marks a row of a choice (checked or not). */
  selected?: boolean;
  testId?: string;
  onPress(): void;
}) {
  const colors = useThemeColors();
  const hintId = useId();
  return (
    <button type="button" aria-label={label} aria-describedby={hint ? hintId : undefined} disabled={disabled} data-testid={testId}
      role={selected === undefined ? undefined : 'menuitemcheckbox'} aria-checked={selected}
      onClick={onPress}
      style={{
        display: 'flex', alignItems: 'center', gap: 12, width: '100%', padding: '12px 16px', border: 'none', borderRadius: 12, textAlign: 'left',
        background: 'transparent', color: colors.onSurface, cursor: disabled ? 'default' : 'pointer', opacity: disabled ? 0.5 : 1,
      }}>
      {icon ? <Icon name={icon} size={22} color={colors.onSurfaceVariant} /> : null}
      <span style={{ display: 'flex', flexDirection: 'column', flex: 1, minWidth: 0 }}>
        <AppText>{label}</AppText>
        {hint ? <AppText id={hintId} className="text-xs" style={{ color: colors.onSurfaceVariant }}>{hint}</AppText> : null}
      </span>
      {selected ? <Icon name="check" size={18} color={colors.primary} /> : null}
    </button>
  );
}
