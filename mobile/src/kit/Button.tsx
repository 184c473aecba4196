import './kit.css';
import { useContext, useState, type CSSProperties, type ReactNode } from 'react';
import { AppText } from './AppText';
import { useGlobalLoading } from './globalLoading';
import { Icon } from './Icon';
import { DialogStyleContext, OverlayDraftContext } from './overlayContexts';
import { useThemeColors } from './useThemeColors';

/** Button looks. */
export type ButtonVariant = 'primary' | 'secondary' | 'ghost' | 'danger';
/** Button sizes. */
export type ButtonSize = 'sm' | 'md' | 'lg';

const ICON_SIZES: Record<ButtonSize, number> = { sm: 18, md: 20, lg: 22 };

/** The classes of a button of one variant, size and shape (see kit.css). */
export function buttonClasses(variant: ButtonVariant, size: ButtonSize, shape: 'rounded' | 'pill', fullWidth = false): string {
  return ['kit-button', `kit-button--${variant}`, `kit-button--${size}`, `kit-button--${shape}`, fullWidth ? 'kit-button--full' : '']
    .filter(Boolean).join(' ');
}

/** Which icon stands before and which after the label. */
export function resolveButtonIcons({ prefixIcon, suffixIcon, icon, iconPosition = 'start' }: {
  prefixIcon?: string; suffixIcon?: string; icon?: string; iconPosition?: 'start' | 'end';
}): { prefix?: string; suffix?: string } {
  return {
    prefix: prefixIcon ?? (iconPosition !== 'end' ? icon : undefined),
    suffix: suffixIcon ?? (iconPosition === 'end' ? icon : undefined),
  };
}

/** A press that, with dismissOverlay inside an overlay, goes through its unsaved-input guard first. */
function useGuardedPress(dismissOverlay: boolean, inactive: boolean, onPress: (() => void) | undefined): () => void {
  const draft = useContext(OverlayDraftContext);
  return () => {
    if (inactive || !onPress) return;
    if (dismissOverlay && draft?.active) draft.requestClose(onPress);
    else onPress();
  };
}

/** Props of `Button`. */
export interface ButtonProps {
  label: string;
  variant?: ButtonVariant;
  destructive?: boolean;
  size?: ButtonSize;
  loading?: boolean;
  /** Inside an overlay, the press goes through its unsaved-input guard first. */
  dismissOverlay?: boolean;
  prefixIcon?: string;
  suffixIcon?: string;
  icon?: string;
  iconPosition?: 'start' | 'end';
  fullWidth?: boolean;
  shape?: 'rounded' | 'pill';
  disabled?: boolean;
  className?: string;
  style?: CSSProperties;
  onPress?: () => void;
  children?: ReactNode;
}

/** A labelled button; disabled while loading, when it also holds a global loading token. */
export function Button({
  label, variant = 'primary', destructive = false, size = 'md', loading = false, dismissOverlay = false, prefixIcon, suffixIcon,
  icon, iconPosition = 'start', fullWidth = false, shape, disabled = false, className, style, onPress,
}: ButtonProps) {
  const inDialog = useContext(DialogStyleContext);
  const colors = useThemeColors();
  useGlobalLoading(loading);
  const inactive = disabled || loading;
  const press = useGuardedPress(dismissOverlay, inactive, onPress);
  // A button on a surface of its own colour (a dark notice, say) is given its label colour there.
  const labelColor = typeof style?.color === 'string' ? style.color : variant === 'primary' ? colors.onPrimary
    : variant === 'danger' ? colors.onError
      : variant === 'ghost' ? (destructive ? colors.error : colors.primary)
        : colors.onSurface;
  const { prefix, suffix } = resolveButtonIcons({ prefixIcon, suffixIcon, icon, iconPosition });
  return (
    <button
      type="button"
      className={[buttonClasses(variant, size, shape ?? (inDialog ? 'pill' : 'rounded'), fullWidth), className].filter(Boolean).join(' ')}
      style={{ ...style, color: labelColor }}
      disabled={inactive}
      aria-busy={loading || undefined}
      onClick={press}
    >
      {prefix ? <Icon name={prefix} size={ICON_SIZES[size]} color={labelColor} /> : null}
      <AppText className="text-sm leading-5" style={{ color: labelColor }}>{label}</AppText>
      {suffix ? <Icon name={suffix} size={ICON_SIZES[size]} color={labelColor} /> : null}
    </button>
  );
}

/** Props of `IconButton`. */
export interface IconButtonProps {
  accessibilityLabel: string;
  icon: string;
  iconSize?: number;
  iconColor?: string;
  dismissOverlay?: boolean;
  disabled?: boolean;
  style?: CSSProperties;
  className?: string;
  onPress?: () => void;
}

/** A round button of at least 48 x 48 px showing one icon. */
export function IconButton({ accessibilityLabel, icon, iconSize = 24, iconColor, dismissOverlay = false, disabled = false, style, className, onPress }: IconButtonProps) {
  const [pressed, setPressed] = useState(false);
  const press = useGuardedPress(dismissOverlay, disabled, onPress);
  return (
    <button
      type="button"
      className={['kit-icon-button', className].filter(Boolean).join(' ')}
      aria-label={accessibilityLabel}
      disabled={disabled}
      style={{ ...style, opacity: disabled ? 0.45 : pressed ? 0.65 : 1 }}
      onPointerDown={() => setPressed(true)}
      onPointerUp={() => setPressed(false)}
      onPointerLeave={() => setPressed(false)}
      onClick={press}
    >
      <Icon name={icon} size={iconSize} color={iconColor} />
    </button>
  );
}
