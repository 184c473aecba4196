import { useId, useState } from 'react';
import { AppText } from './AppText';
import { Icon } from './Icon';
import { useThemeColors } from './useThemeColors';

/** A round info button whose tip opens on hover, focus or press. */
export function Tooltip({ message, label = message, icon = 'info' }: { message: string; label?: string; icon?: string }) {
  const colors = useThemeColors();
  const [open, setOpen] = useState(false);
  const tipId = useId();
  return (
    <span className="kit-tooltip" onMouseEnter={() => setOpen(true)} onMouseLeave={() => setOpen(false)}>
      <button
        type="button"
        className="kit-tooltip-button"
        aria-label={label}
        aria-describedby={open ? tipId : undefined}
        onFocus={() => setOpen(true)}
        onBlur={() => setOpen(false)}
        onClick={() => setOpen(true)}
        onKeyDown={(event) => { if (event.key === 'Escape' && open) { event.stopPropagation(); setOpen(false); } }}
      >
        <Icon name={icon} size={18} color={colors.onSurfaceVariant} />
      </button>
      {open ? (
        <span
          id={tipId}
          role="tooltip"
          aria-live="polite"
          className="kit-tooltip-tip"
          style={{ borderColor: colors.outlineVariant, background: colors.surfaceContainerHigh }}
          onClick={() => setOpen(false)}
        >
          <AppText className="text-xs leading-5">{message}</AppText>
        </span>
      ) : null}
    </span>
  );
}
