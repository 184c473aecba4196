import './coachmarks.css';
import { useContext, useEffect, useRef, useState, useSyncExternalStore } from 'react';
import { useTranslation } from 'react-i18next';
import { theme } from '@/theme/colors';
import { AppText } from '@/kit/AppText';
import { Button } from '@/kit/Button';
import { useThemeColors } from '@/kit/useThemeColors';
import { useWindowHeight, useWindowWidth } from '@/kit/viewportSpacing';
import { useOptionalLifecycle } from '@/lifecycle/Lifecycle';
import { OverlayStateContext } from '@/overlay/OverlayContext';
import { coachmarkTextKeys } from './coachmarkDefinitions';
import { CoachmarkContext, type CoachmarkRect } from './CoachmarkContext';
import { coachmarkLayout, roundedSpotlightPath } from './coachmarkGeometry';
import { coachmarkProgress, selectCoachmarkAnchors } from './selectCoachmarkAnchors';

const isTextEntry = (element: Element | null) =>
  element instanceof HTMLInputElement || element instanceof HTMLTextAreaElement || (element instanceof HTMLElement && element.isContentEditable);

function subscribeFocus(listener: () => void): () => void {
  document.addEventListener('focusin', listener);
  document.addEventListener('focusout', listener);
  return () => {
    document.removeEventListener('focusin', listener);
    document.removeEventListener('focusout', listener);
  };
}

/** True while a text field has focus (the guide then steps aside). */
function useTextFocused(): boolean {
  return useSyncExternalStore(subscribeFocus, () => isTextEntry(document.activeElement), () => false);
}

/** Draws the guide of one layer: the dimmed screen with a spotlight, the card and its buttons. */
export function CoachmarkViewport({ layer = 'screen', enabled = true }: { layer?: string; enabled?: boolean }) {
  const context = useContext(CoachmarkContext);
  const overlayActive = useContext(OverlayStateContext)?.active ?? false;
  const { isForeground } = useOptionalLifecycle();
  const textFocused = useTextFocused();
  const windowWidth = useWindowWidth();
  const windowHeight = useWindowHeight();
  const { t } = useTranslation();
  const colors = useThemeColors();
  const [rect, setRect] = useState<CoachmarkRect | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState(false);
  const [cardHeight, setCardHeight] = useState(150);
  const card = useRef<HTMLDivElement>(null);
  const nextButton = useRef<HTMLDivElement>(null);
  const returnFocus = useRef<Element | null>(null);

  const steps = context ? selectCoachmarkAnchors(context.anchors, context.route, layer, context.preferences, context.paused, context.progress) : [];
  const step = steps[0] ?? null;
  const canShow = Boolean(context?.ready) && enabled && (layer !== 'screen' || !overlayActive) && isForeground && !textFocused;
  const shown = canShow && step !== null && rect !== null;

  useEffect(() => {
    setRect(null);
    setError(false);
    if (!canShow || !step) return undefined;
    let interval: ReturnType<typeof setInterval> | undefined;
    const measure = () => {
      step.reveal();
      step.measure((measured) => {
        const visible = measured && measured.width > 0 && measured.height > 0
          && measured.y < window.innerHeight - 8 && measured.y + measured.height > 0;
        setRect((previous) => (visible ? (previous && JSON.stringify(previous) === JSON.stringify(measured) ? previous : measured) : null));
      });
    };
    const timer = setTimeout(() => {
      measure();
      interval = setInterval(measure, 250);
    }, 350);
    return () => {
      clearTimeout(timer);
      if (interval) clearInterval(interval);
    };
  }, [canShow, step, windowWidth, windowHeight]);

  useEffect(() => {
    if (!context) return undefined;
    context.present(layer, shown ? step : null);
    return () => context.present(layer, null);
  }, [context, layer, shown, step]);

  useEffect(() => {
    if (!shown) return undefined;
    returnFocus.current = document.activeElement;
    nextButton.current?.querySelector('button')?.focus();
    return () => {
      const element = returnFocus.current;
      returnFocus.current = null;
      if (element instanceof HTMLElement && element.isConnected) element.focus();
    };
  }, [shown, step]);

  useEffect(() => {
    if (!shown || !step || !context) return undefined;
    // Listened to on the window in the capture phase, so the guide hears Escape before any dialog does.
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') {
        event.preventDefault();
        event.stopImmediatePropagation();
        context.pause(step);
        return;
      }
      if (event.key !== 'Tab' || !card.current) return;
      const buttons = [...card.current.querySelectorAll<HTMLButtonElement>('button:not(:disabled)')];
      if (buttons.length === 0) return;
      const index = buttons.indexOf(document.activeElement as HTMLButtonElement);
      const next = event.shiftKey ? (index <= 0 ? buttons.length - 1 : index - 1) : (index + 1) % buttons.length;
      event.preventDefault();
      buttons[next].focus();
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [shown, step, context]);

  useEffect(() => {
    if (card.current) setCardHeight(card.current.offsetHeight);
  });

  if (!context || !shown || !step || !rect) return null;
  const width = window.innerWidth;
  const height = window.innerHeight;
  const layout = coachmarkLayout(width, height, { top: 0, bottom: 0 }, rect, step.borderRadius, cardHeight);
  const { current, total } = coachmarkProgress(step, context.anchors.filter((anchor) => anchor.layer === layer));
  const keys = coachmarkTextKeys(step.id);
  const run = async (action: () => Promise<void>) => {
    if (busy) return;
    setBusy(true);
    setError(false);
    try {
      await action();
    } catch {
      setError(true);
    } finally {
      setBusy(false);
    }
  };
  const pointerTop = layout.below ? rect.y + rect.height : layout.cardTop + cardHeight;
  const pointerX = rect.x + rect.width / 2;
  const pointerColor = theme.dark.onSurface;

  return (
    <div className="coachmark-viewport" role="dialog" aria-modal="true" aria-label={t(keys.title)} data-testid={`coachmark-${layer}`}>
      <svg className="coachmark-scrim" width={width} height={height} aria-hidden>
        <path d={roundedSpotlightPath(width, height, rect, layout.radius)} fillRule="evenodd" fill={colors.scrim} fillOpacity={0.84} />
      </svg>
      <div
        className="coachmark-spotlight"
        style={{ left: rect.x, top: rect.y, width: rect.width, height: rect.height, borderRadius: layout.radius, borderColor: colors.primary }}
      />
      <svg className="coachmark-pointer" style={{ left: pointerX - 6, top: pointerTop }} width={12} height={18} aria-hidden>
        {layout.below
          ? <><path d="M6 0L12 7H0Z" fill={pointerColor} /><line x1={6} y1={7} x2={6} y2={18} stroke={pointerColor} strokeWidth={2} /></>
          : <><line x1={6} y1={0} x2={6} y2={11} stroke={pointerColor} strokeWidth={2} /><path d="M0 11H12L6 18Z" fill={pointerColor} /></>}
      </svg>
      <div
        ref={card}
        className="coachmark-card"
        style={{ left: layout.cardLeft, top: layout.cardTop, width: layout.cardWidth, background: colors.surface, borderColor: colors.outlineVariant }}
      >
        <AppText className="text-xs" style={{ color: colors.onSurfaceVariant }}>{t('coachmarks.progress', { current, total })}</AppText>
        <AppText as="h2" role="heading" fontRole="heading" className="text-base" aria-live="assertive" style={{ color: colors.onSurface }}>{t(keys.title)}</AppText>
        <div style={{ maxHeight: layout.descriptionMaxHeight, overflowY: 'auto' }}>
          <AppText as="p" style={{ color: colors.onSurfaceVariant }}>{t(keys.description)}</AppText>
        </div>
        {error ? <AppText as="p" role="alert" className="text-xs" style={{ color: colors.error }}>{t('coachmarks.replayError')}</AppText> : null}
        <div className="coachmark-buttons" style={{ maxWidth: Math.min(width, 600) }}>
          {/* A tour's first step also offers to turn every tip off at once (My turns them on again). */}
          {current === 1 ? (
            <Button label={t('coachmarks.allOff')} variant="ghost" size="sm" disabled={busy} onPress={() => void run(() => context.setAllOff(true))} />
          ) : null}
          <Button label={t('coachmarks.never')} variant="secondary" size="sm" disabled={busy} onPress={() => void run(() => context.suppress(step))} />
          <div ref={nextButton}>
            <Button
              label={steps.length > 1 ? t('coachmarks.next') : t('coachmarks.done')}
              size="sm"
              disabled={busy}
              onPress={() => void run(() => context.advance(step, steps.length))}
            />
          </div>
        </div>
      </div>
    </div>
  );
}
