import { useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import { withAlpha } from '@/theme/colors';
import { useOptionalLifecycle } from '@/lifecycle/Lifecycle';
import { AppText } from './AppText';
import { Icon } from './Icon';
import { useSchemeName, useThemeColors } from './useThemeColors';

const KNOB = 52;

/** The knob's travel on a track of `width` px. */
export function swipeMaxDistance(width: number): number {
  return Math.max(0, width - KNOB - 18 - 2);
}

/** True when a release at `fraction` of the travel, moving at `speed` px/s, completes the swipe. */
export function swipeCompletes(fraction: number, speed: number): boolean {
  return fraction >= 0.78 || (fraction >= 0.45 && speed >= 720);
}

/** Props of `SwipeAction`. */
export interface SwipeActionProps {
  label: string;
  icon?: string;
  disabled?: boolean;
  onComplete: () => void;
}

/** Swipe (or tap) to confirm: completes once, until the control is disabled again. */
export function SwipeAction({ label, icon = 'arrow-right', disabled = false, onComplete }: SwipeActionProps) {
  const colors = useThemeColors();
  const dark = useSchemeName() === 'dark';
  const { reduceMotion } = useOptionalLifecycle();
  const track = useRef<HTMLDivElement>(null);
  const [offset, setOffset] = useState(0);
  const [dragging, setDragging] = useState(false);
  const [done, setDone] = useState(false);
  const [announce, setAnnounce] = useState('');
  const drag = useRef<{ x: number; y: number; time: number; moved: boolean; lastX: number; lastTime: number; speed: number } | null>(null);
  const max = () => swipeMaxDistance(track.current?.clientWidth ?? 0);

  useEffect(() => {
    if (!disabled) return;
    setDone(false);
    setOffset(0);
  }, [disabled]);

  const complete = () => {
    if (done || disabled) return;
    setDone(true);
    setOffset(max());
    setAnnounce(label);
    onComplete();
  };
  const onDown = (event: ReactPointerEvent) => {
    if (disabled || done) return;
    event.currentTarget.setPointerCapture?.(event.pointerId);
    drag.current = { x: event.clientX, y: event.clientY, time: event.timeStamp, moved: false, lastX: event.clientX, lastTime: event.timeStamp, speed: 0 };
  };
  const onMove = (event: ReactPointerEvent) => {
    const state = drag.current;
    if (!state) return;
    const dx = event.clientX - state.x;
    if (!state.moved && Math.abs(event.clientY - state.y) >= 18) { drag.current = null; setDragging(false); setOffset(0); return; }
    if (!state.moved && Math.abs(dx) < 6) return;
    state.moved = true;
    setDragging(true);
    const dt = Math.max(1, event.timeStamp - state.lastTime);
    state.speed = ((event.clientX - state.lastX) / dt) * 1000;
    state.lastX = event.clientX;
    state.lastTime = event.timeStamp;
    setOffset(Math.min(max(), Math.max(0, dx)));
  };
  const onUp = () => {
    const state = drag.current;
    drag.current = null;
    setDragging(false);
    if (!state) return;
    if (!state.moved) return complete();
    const limit = max();
    if (limit > 0 && swipeCompletes(offset / limit, state.speed)) complete();
    else setOffset(0);
  };

  const fraction = max() > 0 ? offset / max() : 0;
  const scale = dragging ? 1.09 : offset > 0 ? 1.03 : 1;
  return (
    <div
      ref={track}
      role="button"
      aria-label={label}
      aria-disabled={disabled || undefined}
      tabIndex={disabled ? -1 : 0}
      className="kit-swipe"
      style={{
        background: dark ? withAlpha(colors.surfaceContainerHigh, 0xa6) : colors.surfaceContainer,
        borderColor: dark ? withAlpha(colors.onSurface, 0x24) : colors.outlineVariant, opacity: disabled ? 0.5 : undefined,
      }}
      onPointerDown={onDown}
      onPointerMove={onMove}
      onPointerUp={onUp}
      onPointerCancel={() => { drag.current = null; setDragging(false); setOffset(0); }}
      onKeyDown={(event) => { if (event.key === 'Enter' || event.key === ' ') complete(); }}
    >
      <span className="kit-swipe-fill" style={{ width: offset + KNOB, background: withAlpha(colors.primary, dark ? 0x1f : 0x14) }} />
      <AppText className="text-base leading-5 kit-swipe-label" style={{ color: colors.onSurfaceVariant }}>{label}</AppText>
      <span
        className="kit-swipe-knob"
        style={{
          background: dark ? colors.surfaceContainerHigh : colors.primary,
          transform: `translateX(${offset}px) scale(${scale}) rotate(${7 * fraction}deg)`,
          transition: dragging || reduceMotion ? 'none' : 'transform 320ms cubic-bezier(0.34, 1.56, 0.64, 1)',
        }}
      >
        <Icon name={icon} size={24} color={dark ? colors.onSurface : colors.onPrimary} />
      </span>
      <span className="kit-visually-hidden" aria-live="assertive">{announce}</span>
    </div>
  );
}
