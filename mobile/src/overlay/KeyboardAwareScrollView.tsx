import { useCallback, useEffect, useMemo, useRef, useState, type CSSProperties, type ReactNode } from 'react';
import { CoachmarkScrollContext, type CoachmarkScrollRegistry } from '@/kit/CoachmarkContext';
import { KeyboardInputContext, type KeyboardInputRegistry } from '@/kit/overlayContexts';
import { coachmarkRevealOffset, keyboardScrollOffset } from './scrollIntoView';

const box = (element: Element) => {
  const rect = element.getBoundingClientRect();
  return { top: rect.top, height: rect.height };
};

const visibleHeight = () => window.visualViewport?.height ?? window.innerHeight;

/** Measures a host element against the visible viewport (which shrinks under an on-screen keyboard). */
export function useKeyboardViewport(enabled: boolean) {
  const host = useRef<HTMLDivElement>(null);
  const [height, setHeight] = useState<number | null>(null);
  const measure = useCallback(() => {
    const element = host.current;
    const viewport = window.visualViewport;
    if (!element || !enabled || !viewport) return setHeight(null);
    const rect = element.getBoundingClientRect();
    setHeight(Math.max(0, Math.min(rect.height, viewport.height - rect.top)));
  }, [enabled]);
  useEffect(() => {
    measure();
    const viewport = window.visualViewport;
    viewport?.addEventListener('resize', measure);
    return () => viewport?.removeEventListener('resize', measure);
  }, [measure]);
  const frame = height === null ? undefined : { height };
  return { host, measure, height, frame };
}

/** Props of `KeyboardAwareScrollView`. */
export interface KeyboardAwareScrollViewProps {
  enabled?: boolean;
  resizeViewport?: boolean;
  focusBottomInset?: number;
  className?: string;
  style?: CSSProperties;
  children?: ReactNode;
}

/** A scroll area that keeps the focused input, and coach-mark targets asked for, in view. */
export function KeyboardAwareScrollView({ enabled = true, resizeViewport = true, focusBottomInset = 16, className, style, children }: KeyboardAwareScrollViewProps) {
  const host = useRef<HTMLDivElement>(null);
  const focused = useRef<Element | null>(null);

  const keepInView = useCallback(() => {
    const element = host.current;
    const input = focused.current;
    if (!enabled || !element || !input || !input.isConnected) return;
    const next = keyboardScrollOffset(element.scrollTop, box(element), box(input), visibleHeight(), focusBottomInset);
    if (next !== element.scrollTop) element.scrollTo({ top: next, behavior: 'smooth' });
  }, [enabled, focusBottomInset]);

  useEffect(() => {
    const element = host.current;
    if (!element || typeof ResizeObserver === 'undefined') return undefined;
    const observer = new ResizeObserver(() => keepInView());
    observer.observe(element);
    return () => observer.disconnect();
  }, [keepInView]);

  const inputs = useMemo<KeyboardInputRegistry>(() => ({
    report: (input) => {
      focused.current = input;
      keepInView();
    },
  }), [keepInView]);

  const reveal = useMemo<CoachmarkScrollRegistry>(() => ({
    reveal: (target) => {
      const element = host.current;
      if (!element) return;
      const next = coachmarkRevealOffset(element.scrollTop, box(element), box(target));
      if (next !== element.scrollTop) element.scrollTop = next;
    },
  }), []);

  return (
    <KeyboardInputContext.Provider value={inputs}>
      <CoachmarkScrollContext.Provider value={reveal}>
        <div
          ref={host}
          className={['overlay-scroll', className].filter(Boolean).join(' ')}
          style={{ ...style, maxHeight: resizeViewport ? 'var(--visible-viewport-height, 100%)' : undefined }}
        >
          {children}
        </div>
      </CoachmarkScrollContext.Provider>
    </KeyboardInputContext.Provider>
  );
}

/** A scroll view that brings coach-mark targets inside it into view. */
export function CoachmarkScrollView(props: Omit<KeyboardAwareScrollViewProps, 'enabled'>) {
  return <KeyboardAwareScrollView {...props} />;
}
