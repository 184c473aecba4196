import { useId, useState, type ReactNode } from 'react';
import { AppText } from './AppText';
import { AppTextInput, type AppTextInputProps } from './AppTextInput';
import { Icon } from './Icon';
import { useThemeColors } from './useThemeColors';

/** Props of `TextField`. */
export interface TextFieldProps extends AppTextInputProps {
  label?: string;
  variant?: 'outlined' | 'embedded';
  containerClassName?: string;
  compact?: boolean;
  hint?: ReactNode;
  error?: string;
  required?: boolean;
  hideLabel?: boolean;
  placeholderTone?: 'default' | 'subtle';
  prefixIcon?: string;
  editable?: boolean;
}

/** A labelled text input with an optional prefix icon, hint or error under it. */
export function TextField({
  label, variant = 'outlined', containerClassName, compact = false, hint, error, required = false, hideLabel = false,
  placeholderTone = 'default', prefixIcon, editable = true, multiline = false, onFocus, onBlur, ...input
}: TextFieldProps) {
  const colors = useThemeColors();
  const id = useId();
  const [focused, setFocused] = useState(false);
  const border = error ? colors.error : focused ? colors.primary : compact ? colors.outlineVariant : colors.outline;
  const outlined = variant === 'outlined';
  return (
    <div className={['kit-field', containerClassName].filter(Boolean).join(' ')} style={{ opacity: editable ? 1 : 0.5 }}>
      {label ? (
        <label htmlFor={id} className={hideLabel ? 'kit-visually-hidden' : undefined} style={{ display: hideLabel ? undefined : 'block', marginBottom: 8 }}>
          <AppText className={compact ? 'text-xs' : 'text-sm'} style={{ color: compact ? colors.onSurfaceVariant : colors.onSurface }}>{label}</AppText>
          {required ? <AppText className="text-sm" style={{ color: colors.error }}> *</AppText> : null}
        </label>
      ) : null}
      <div
        className="kit-field-row"
        style={outlined ? { border: `1px solid ${border}`, borderRadius: 10, background: colors.surface } : undefined}
      >
        {prefixIcon ? <span style={{ marginLeft: 12, display: 'flex' }}><Icon name={prefixIcon} size={20} color={colors.onSurfaceVariant} /></span> : null}
        <AppTextInput
          {...input}
          id={id}
          multiline={multiline}
          readOnly={!editable}
          aria-invalid={error ? true : undefined}
          aria-required={required || undefined}
          className={['kit-field-input', placeholderTone === 'subtle' ? 'kit-field-input--subtle' : ''].join(' ')}
          style={{
            minHeight: multiline ? (compact ? 64 : 96) : outlined ? 44 : undefined, padding: '8px 12px', fontSize: 14, color: colors.onSurface,
            ['--placeholder' as string]: placeholderTone === 'subtle' ? colors.outline : colors.onSurfaceVariant,
          }}
          onFocus={(event) => { setFocused(true); onFocus?.(event); }}
          onBlur={(event) => { setFocused(false); onBlur?.(event); }}
        />
      </div>
      {error ? (
        <AppText as="p" aria-live="polite" className="text-xs" style={{ marginTop: 4, color: colors.error }}>{error}</AppText>
      ) : hint ? (
        <AppText as="p" className="text-xs" style={{ marginTop: 4, color: colors.onSurfaceVariant }}>{hint}</AppText>
      ) : null}
    </div>
  );
}
