import { useThemeColors } from './useThemeColors';
import { filledIcons, iconRegistry, isIconName } from './iconRegistry';

/** Props of `Icon`. */
export interface IconProps {
  name: string;
  size?: number;
  /** Defaults to the scheme's `onSurface`. */
  color?: string;
  /** Makes the icon an accessible image; without it the icon is decorative. */
  accessibilityLabel?: string;
}

/** Draws a registry icon at size x size; a name missing from the registry draws nothing. */
export function Icon({ name, size = 24, color, accessibilityLabel }: IconProps) {
  const colors = useThemeColors();
  if (!isIconName(name)) return null;
  const Drawing = iconRegistry[name];
  const stroke = color ?? colors.onSurface;
  return (
    <Drawing
      size={size}
      color={stroke}
      fill={filledIcons.has(name) ? stroke : 'none'}
      strokeWidth={1.75}
      role={accessibilityLabel ? 'img' : undefined}
      aria-label={accessibilityLabel}
      aria-hidden={accessibilityLabel ? undefined : true}
      data-icon={name}
    />
  );
}
