import { useEffect, useId, useRef, useState, type PointerEvent as ReactPointerEvent, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { withAlpha } from '@/theme/colors';
import { AppText } from '@/kit/AppText';
import { IconButton } from '@/kit/Button';
import { DialogStyleContext, OverlayDraftContext } from '@/kit/overlayContexts';
import { useSchemeName, useThemeColors } from '@/kit/useThemeColors';
import { useViewportSpacing, useWindowWidth } from '@/kit/viewportSpacing';
import { DiscardDraftPrompt } from './DialogHeader';
import { KeyboardAwareScrollView } from './KeyboardAwareScrollView';
import { useOptionalLifecycle } from '@/lifecycle/Lifecycle';
import { ModalView, usePanelColor } from './ModalView';
import { useOverlayBackHandler } from './OverlayContext';
import { DESKTOP_SIZE, overlayDuration } from './responsive';
import type { OverlayDraft } from './useOverlayDraft';

/** A drag further than this closes the sheet. */
export const SHEET_CLOSE_DISTANCE = 120;
/** A downward release faster than this (px/s) closes the sheet. */
export const SHEET_CLOSE_SPEED = 900;

/** True when a handle released after dragging `distance` px at `speed` px/s closes the sheet. */
export function sheetReleaseCloses(distance: number, speed: number): boolean {
  return distance > SHEET_CLOSE_DISTANCE || speed > SHEET_CLOSE_SPEED;
}

/** What a bottom sheet shows. */
export interface SheetViewProps {
  visible: boolean;
  hosted: boolean;
  title?: string;
  header?: ReactNode;
  description?: string;
  wide?: boolean;
  children?: ReactNode;
  onClose: () => void;
  dismissible?: boolean;
  translucent?: boolean;
  closeLabel: string;
  draft: OverlayDraft;
  /** Called when the exit animation has ended. */
  onExited?: () => void;
}

/** A bottom sheet on narrow windows, a dialog from 1024 px. */
export function SheetView(props: SheetViewProps) {
  const width = useWindowWidth();
  const { visible, onExited } = props;
  useEffect(() => {
    if (width >= DESKTOP_SIZE && !visible && onExited) onExited();
  }, [width, visible, onExited]);
  if (width >= DESKTOP_SIZE) {
    return <ModalView {...props} icon="info" destructive={false} compact={false} fullScreen={false} />;
  }
  return <NarrowSheet {...props} />;
}

function NarrowSheet({
  visible, hosted, title, header, description, children, onClose, dismissible = true, translucent = false, closeLabel, draft, onExited,
}: SheetViewProps) {
  const { t } = useTranslation();
  const colors = useThemeColors();
  const scheme = useSchemeName();
  const panelColor = usePanelColor();
  const spacing = useViewportSpacing();
  const { reduceMotion } = useOptionalLifecycle();
  const titleId = useId();
  const panel = useRef<HTMLDivElement>(null);
  const [shown, setShown] = useState(false);
  const [drag, setDrag] = useState(0);
  const [dragging, setDragging] = useState(false);
  const start = useRef<{ y: number; time: number; lastY: number; lastTime: number } | null>(null);

  useEffect(() => {
    if (visible) {
      const frame = requestAnimationFrame(() => setShown(true));
      return () => cancelAnimationFrame(frame);
    }
    setShown(false);
    const timer = setTimeout(() => onExited?.(), overlayDuration(reduceMotion, 'exit'));
    return () => clearTimeout(timer);
  }, [visible, reduceMotion, onExited]);

  const closeRequest = () => {
    if (!dismissible || !visible) return;
    setDrag(0);
    draft.dismiss(onClose);
  };
  useOverlayBackHandler(hosted && visible, closeRequest);

  const canDrag = dismissible && visible && !draft.confirming;
  const onPointerDown = (event: ReactPointerEvent) => {
    if (!canDrag) return;
    event.currentTarget.setPointerCapture?.(event.pointerId);
    start.current = { y: event.clientY, time: event.timeStamp, lastY: event.clientY, lastTime: event.timeStamp };
    setDragging(true);
  };
  const onPointerMove = (event: ReactPointerEvent) => {
    const origin = start.current;
    if (!origin) return;
    setDrag(Math.max(0, event.clientY - origin.y));
    origin.lastY = event.clientY;
    origin.lastTime = event.timeStamp;
  };
  const onPointerUp = (event: ReactPointerEvent) => {
    const origin = start.current;
    start.current = null;
    setDragging(false);
    if (!origin) return;
    const distance = Math.max(0, event.clientY - origin.y);
    const elapsed = Math.max(1, event.timeStamp - origin.time);
    if (sheetReleaseCloses(distance, (distance / elapsed) * 1000)) closeRequest();
    else setDrag(0);
  };

  const progress = shown ? 1 : 0;
  // An unmeasured (or not yet laid out) panel has no height; it must not turn the backdrop NaN.
  const height = Math.max(panel.current?.offsetHeight ?? 0, 1);
  const duration = overlayDuration(reduceMotion, shown ? 'enter' : 'exit');
  const easing = shown ? 'cubic-bezier(0.33, 1, 0.68, 1)' : 'cubic-bezier(0.32, 0, 0.67, 0)';
  const transition = dragging ? 'none' : `transform ${duration}ms ${easing}, opacity ${duration}ms ${easing}`;
  const background = translucent && scheme === 'light' ? withAlpha(panelColor, 0xe6) : panelColor;

  return (
    <div className="overlay-sheet-layer">
      <button
        type="button"
        className="overlay-sheet-backdrop"
        aria-label={closeLabel}
        tabIndex={-1}
        disabled={!dismissible || !visible}
        style={{ background: withAlpha(colors.scrim, 0x80), opacity: progress * (1 - Math.min(drag / height, 1)), transition }}
        onClick={closeRequest}
      />
      <div
        ref={panel}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        className={['overlay-sheet', translucent ? 'overlay-sheet--translucent' : ''].join(' ')}
        style={{
          background, borderColor: colors.outlineVariant, paddingLeft: spacing.pagePadding, paddingRight: spacing.pagePadding,
          paddingBottom: `max(env(safe-area-inset-bottom, 0px), ${spacing.short ? 8 : 16}px)`,
          transform: reduceMotion ? undefined : `translateY(calc(${(1 - progress) * 100}% + ${drag}px))`,
          opacity: reduceMotion ? progress : 1,
          transition,
        }}
      >
        <div
          className="overlay-sheet-handle"
          role="button"
          aria-label={t('common.accessibility.bottomSheetHandle')}
          style={{ minHeight: spacing.short ? 20 : 32, paddingBottom: spacing.short ? 4 : 8 }}
          onPointerDown={onPointerDown}
          onPointerMove={onPointerMove}
          onPointerUp={onPointerUp}
          onPointerCancel={onPointerUp}
        >
          <span style={{ background: colors.outline }} />
        </div>
        <div style={{ display: 'flex', alignItems: 'flex-start', gap: 16 }}>
          <div style={{ flex: 1 }}>
            {header ?? (
              <>
                <AppText as="h2" id={titleId} role="heading" fontRole="heading" className="text-xl" style={{ color: colors.onSurface }}>{title}</AppText>
                {description ? <AppText as="p" className="leading-5" style={{ marginTop: 8, color: colors.onSurfaceVariant }}>{description}</AppText> : null}
              </>
            )}
          </div>
          {dismissible ? <IconButton icon="close" accessibilityLabel={closeLabel} onPress={closeRequest} /> : null}
        </div>
        <KeyboardAwareScrollView style={{ paddingTop: spacing.sectionGap }}>
          <div style={{ display: draft.confirming ? 'none' : undefined }}>
            <OverlayDraftContext.Provider value={draft.context}>
              <DialogStyleContext.Provider value>{children}</DialogStyleContext.Provider>
            </OverlayDraftContext.Provider>
          </div>
          {draft.confirming ? <DiscardDraftPrompt onKeep={draft.keep} onDiscard={draft.discard} /> : null}
        </KeyboardAwareScrollView>
      </div>
    </div>
  );
}
