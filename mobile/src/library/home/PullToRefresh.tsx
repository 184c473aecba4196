import { useEffect, useRef, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { Icon } from '@/kit/Icon';
import { LoadingAnimation } from '@/kit/TavrinLoading';
import { useThemeColors } from '@/kit/useThemeColors';

/** How far, in px, the content must be pulled past its top before it reloads. */
export const PULL_THRESHOLD = 72;
/** Wheel pulls end after this many ms without a wheel event. */
const WHEEL_IDLE_MS = 250;
const LINE_PX = 16;
const PAGE_PX = 800;

// A drag that starts on something the writer works with belongs to that control, not to the pull.
const OWN_DRAG = 'button, a, input, textarea, select, label, [contenteditable="true"], [draggable="true"], [role="slider"]';

// True when the target and every scroll area between it and the frame are scrolled to their top.
function atTop(target: EventTarget | null, frame: HTMLElement): boolean {
  for (let node = target instanceof Element ? target : null; node && node !== frame; node = node.parentElement) {
    if (node.scrollTop > 0) return false;
  }
  return true;
}

const wheelPixels = (event: WheelEvent) => event.deltaY * (event.deltaMode === 1 ? LINE_PX : event.deltaMode === 2 ? PAGE_PX : 1);

/**
 * Wraps a scrolling screen: pulling down at its top (a primary-button drag, or scrolling up past the top with a
 * wheel or trackpad) beyond `PULL_THRESHOLD` calls `onRefresh` and shows an indicator until its promise settles.
 */
export function PullToRefresh({ onRefresh, children }: { onRefresh(): Promise<unknown>; children: ReactNode }) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const frame = useRef<HTMLDivElement>(null);
  const [pull, setPull] = useState(0);
  const [refreshing, setRefreshing] = useState(false);
  const latest = useRef(onRefresh);
  latest.current = onRefresh;

  useEffect(() => {
    const element = frame.current;
    if (!element) return undefined;
    let live = true;
    let busy = false;
    let wheelPull = 0;
    // After a wheel pull fires, or a wheel scrolled up to the top, its trailing (momentum) events are ignored until the wheel rests.
    let wheelSpent = false;
    let wheelTimer: ReturnType<typeof setTimeout> | undefined;
    let drag: { pointerId: number; startY: number; distance: number } | null = null;

    const refresh = () => {
      if (busy) return;
      busy = true;
      setRefreshing(true);
      setPull(0);
      latest.current().catch(() => undefined).finally(() => {
        busy = false;
        if (live) setRefreshing(false);
      });
    };

    const onWheel = (event: WheelEvent) => {
      clearTimeout(wheelTimer);
      wheelTimer = setTimeout(() => {
        wheelPull = 0;
        wheelSpent = false;
        if (!drag) setPull(0);
      }, WHEEL_IDLE_MS);
      const delta = wheelPixels(event);
      // A wheel that reaches the top while scrolling up only pulls after it has rested there.
      if (delta < 0 && !atTop(event.target, element)) wheelSpent = true;
      if (wheelSpent || busy || delta >= 0) {
        if (delta > 0) wheelPull = 0;
        if (!drag) setPull(wheelSpent ? 0 : wheelPull);
        return;
      }
      wheelPull -= delta;
      if (wheelPull >= PULL_THRESHOLD) {
        wheelPull = 0;
        wheelSpent = true;
        refresh();
      } else setPull(wheelPull);
    };

    const onPointerMove = (event: PointerEvent) => {
      if (!drag || event.pointerId !== drag.pointerId) return;
      drag.distance = Math.max(0, event.clientY - drag.startY);
      setPull(drag.distance);
    };
    const endDrag = (event: PointerEvent) => {
      if (!drag || event.pointerId !== drag.pointerId) return;
      const pulled = event.type === 'pointerup' && drag.distance >= PULL_THRESHOLD;
      drag = null;
      window.removeEventListener('pointermove', onPointerMove);
      window.removeEventListener('pointerup', endDrag);
      window.removeEventListener('pointercancel', endDrag);
      setPull(0);
      if (pulled) refresh();
    };
    const onPointerDown = (event: PointerEvent) => {
      if (drag || !event.isPrimary || event.button !== 0 || busy) return;
      if (event.target instanceof Element && event.target.closest(OWN_DRAG)) return;
      if (!atTop(event.target, element)) return;
      drag = { pointerId: event.pointerId, startY: event.clientY, distance: 0 };
      window.addEventListener('pointermove', onPointerMove);
      window.addEventListener('pointerup', endDrag);
      window.addEventListener('pointercancel', endDrag);
    };

    element.addEventListener('wheel', onWheel, { passive: true });
    element.addEventListener('pointerdown', onPointerDown);
    return () => {
      live = false;
      clearTimeout(wheelTimer);
      element.removeEventListener('wheel', onWheel);
      element.removeEventListener('pointerdown', onPointerDown);
      window.removeEventListener('pointermove', onPointerMove);
      window.removeEventListener('pointerup', endDrag);
      window.removeEventListener('pointercancel', endDrag);
    };
  }, []);

  const shown = refreshing ? PULL_THRESHOLD : Math.min(pull, PULL_THRESHOLD);
  const armed = pull >= PULL_THRESHOLD;
  return (
    <div ref={frame} style={{ position: 'relative', display: 'flex', flexDirection: 'column', flex: 1, minWidth: 0, minHeight: 0, userSelect: pull > 0 ? 'none' : undefined }}>
      {shown > 0 ? (
        <div data-testid="pull-refresh-indicator" role="status" aria-label={t(refreshing ? 'home.refreshing' : armed ? 'home.releaseToRefresh' : 'home.pullToRefresh')}
          style={{ position: 'absolute', top: shown / 2, left: '50%', transform: 'translateX(-50%)', zIndex: 2, width: 40, height: 40, borderRadius: 20,
            display: 'flex', alignItems: 'center', justifyContent: 'center', background: colors.surfaceContainerLow, opacity: refreshing ? 1 : shown / PULL_THRESHOLD,
            boxShadow: '0 2px 8px rgba(0, 0, 0, 0.15)', pointerEvents: 'none' }}>
          {refreshing ? <LoadingAnimation size={28} /> : (
            <span style={{ display: 'flex', transform: armed ? 'rotate(180deg)' : undefined, transition: 'transform 120ms' }}>
              <Icon name="arrow-down" size={20} color={colors.onSurfaceVariant} />
            </span>
          )}
        </div>
      ) : null}
      {children}
    </div>
  );
}
