import type { ReactNode } from 'react';
import { useOptionalLifecycle } from '@/lifecycle/Lifecycle';
import { AppText } from './AppText';
import { Icon } from './Icon';
import { useThemeColors } from './useThemeColors';

/** Props of `SettingsRow`. */
export interface SettingsRowProps {
  label: string;
  value?: ReactNode;
  icon?: string;
  onPress?: () => void;
  last?: boolean;
  trailing?: string;
  selected?: boolean;
  disabled?: boolean;
  compact?: boolean;
  showTrailingWhenUnselected?: boolean;
  expanded?: boolean;
}

/** A row of a settings list: icon, label, value and a trailing icon ("check" when selected). */
export function SettingsRow({
  label, value, icon, onPress, last = false, trailing = 'arrow-right-ios', selected, disabled = false, compact = false,
  showTrailingWhenUnselected = true, expanded,
}: SettingsRowProps) {
  const colors = useThemeColors();
  const { reduceMotion } = useOptionalLifecycle();
  const trailingIcon = selected ? 'check' : showTrailingWhenUnselected ? trailing : undefined;
  const turns = expanded !== undefined && trailingIcon === 'arrow-right-ios';
  return (
    <button
      type="button"
      className="kit-settings-row"
      disabled={disabled}
      aria-selected={selected}
      aria-expanded={expanded}
      onClick={onPress}
      style={{
        minHeight: compact ? 44 : 56, padding: compact ? '8px 12px' : '12px 16px',
        borderBottom: last ? 'none' : `1px solid ${colors.outlineVariant}`, opacity: disabled ? 0.5 : undefined,
      }}
    >
      {icon ? <Icon name={icon} size={21} color={colors.onSurface} /> : null}
      <AppText className="font-body" style={{ flex: 1, textAlign: 'left' }}>{label}</AppText>
      {value !== undefined ? <AppText className="text-xs" style={{ color: colors.onSurfaceVariant, maxWidth: '45%', textAlign: 'right' }}>{value}</AppText> : null}
      <span style={{ width: 18, display: 'flex', justifyContent: 'center', transition: reduceMotion ? 'none' : 'transform 150ms', transform: turns && expanded ? 'rotate(90deg)' : undefined }}>
        {trailingIcon ? <Icon name={trailingIcon} size={18} color={colors.onSurfaceVariant} /> : null}
      </span>
    </button>
  );
}
