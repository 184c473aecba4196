import { useEffect, useId, useRef, useState } from 'react';
import { AppText } from './AppText';
import { IconButton, type IconButtonProps } from './Button';
import { useThemeColors } from './useThemeColors';

/** How long a press must last to show the tip instead of acting, in ms. */
export const LONG_PRESS_MS = 500;
/** How long the tip of a long press stays after release, in ms. */
export const LONG_PRESS_TIP_MS = 2000;

/**
 * An icon button whose tip shows its accessibility label while hovered or focused; a long press shows the
 * tip instead of acting and hides it a while after release.
 */
export function TooltipIconButton({ accessibilityLabel, ...button }: IconButtonProps) {
  const colors = useThemeColors();
  const tipId = useId();
  const [hovered, setHovered] = useState(false);
  const [focused, setFocused] = useState(false);
  const [held, setHeld] = useState(false);
  const pressTimer = useRef<ReturnType<typeof setTimeout>>(undefined);
  const hideTimer = useRef<ReturnType<typeof setTimeout>>(undefined);
  // The click that ends a long press only hides nothing and acts on nothing.
  const swallowClick = useRef(false);
  useEffect(() => () => {
    clearTimeout(pressTimer.current);
    clearTimeout(hideTimer.current);
  }, []);
  const open = hovered || focused || held;
  return (
    <span
      className="kit-tooltip"
      onMouseEnter={() => setHovered(true)}
      onMouseLeave={() => setHovered(false)}
      onFocus={() => setFocused(true)}
      onBlur={() => setFocused(false)}
      onPointerDown={() => {
        swallowClick.current = false;
        clearTimeout(hideTimer.current);
        pressTimer.current = setTimeout(() => {
          swallowClick.current = true;
          setHeld(true);
        }, LONG_PRESS_MS);
      }}
      onPointerUp={() => {
        clearTimeout(pressTimer.current);
        if (swallowClick.current) hideTimer.current = setTimeout(() => setHeld(false), LONG_PRESS_TIP_MS);
      }}
      onPointerCancel={() => clearTimeout(pressTimer.current)}
      onClickCapture={(event) => {
        if (!swallowClick.current) return;
        swallowClick.current = false;
        event.stopPropagation();
        event.preventDefault();
      }}
      aria-describedby={open ? tipId : undefined}
    >
      <IconButton accessibilityLabel={accessibilityLabel} {...button} />
      {open ? (
        <span id={tipId} role="tooltip" className="kit-tooltip-tip kit-tooltip-tip--label"
          style={{ borderColor: colors.outlineVariant, background: colors.surfaceContainerHigh }}>
          <AppText className="text-xs leading-5">{accessibilityLabel}</AppText>
        </span>
      ) : null}
    </span>
  );
}
