import { createContext, useContext, useEffect, useState, type ReactNode } from 'react';
import { focusManager } from '@tanstack/react-query';
import { isInsideShell } from '@/shell/internals';

/** The application's state and motion setting. */
export interface LifecycleValue {
  /** "active" while the page is visible and focused. */
  appState: 'active' | 'inactive' | 'background';
  isForeground: boolean;
  reduceMotion: boolean;
}

const LifecycleContext = createContext<LifecycleValue | null>(null);

/**
 * Window event through which the desktop shell reports its main window leaving the foreground (detail
 * {state: "inactive"} when it lost the focus, "background" when iconified) and returning ("active").
 */
export const FOREGROUND_EVENT = 'tavrin-foreground';

function shellAppState(event: Event): LifecycleValue['appState'] | null {
  const state = (event as CustomEvent<{ state?: unknown } | null>).detail?.state;
  return state === 'active' || state === 'inactive' || state === 'background' ? state : null;
}

// A page that is shown counts as active until the window loses focus.
function readAppState(): LifecycleValue['appState'] {
  return typeof document !== 'undefined' && document.visibilityState === 'hidden' ? 'background' : 'active';
}

const REDUCE_MOTION = '(prefers-reduced-motion: reduce)';
const readReduceMotion = () => typeof matchMedia === 'function' && matchMedia(REDUCE_MOTION).matches;

/** Follows the application state and the reduce-motion setting, and tells the query cache about focus. */
export function LifecycleProvider({ children }: { children?: ReactNode }) {
  const [appState, setAppState] = useState(readAppState);
  const [reduceMotion, setReduceMotion] = useState(readReduceMotion);

  useEffect(() => {
    const update = () => setAppState(readAppState());
    const blurred = () => setAppState(document.visibilityState === 'hidden' ? 'background' : 'inactive');
    const fromShell = (event: Event) => {
      const state = shellAppState(event);
      if (state) setAppState(state);
    };
    // Inside the shell the window's own focus decides: focus moving to its menu bar is no departure.
    const pageFocus = !isInsideShell();
    document.addEventListener('visibilitychange', update);
    window.addEventListener(FOREGROUND_EVENT, fromShell);
    if (pageFocus) {
      window.addEventListener('focus', update);
      window.addEventListener('blur', blurred);
    }
    const motion = typeof matchMedia === 'function' ? matchMedia(REDUCE_MOTION) : null;
    const onMotion = () => setReduceMotion(readReduceMotion());
    motion?.addEventListener('change', onMotion);
    return () => {
      document.removeEventListener('visibilitychange', update);
      window.removeEventListener(FOREGROUND_EVENT, fromShell);
      if (pageFocus) {
        window.removeEventListener('focus', update);
        window.removeEventListener('blur', blurred);
      }
      motion?.removeEventListener('change', onMotion);
    };
  }, []);

  useEffect(() => {
    focusManager.setFocused(appState === 'active');
  }, [appState]);

  return (
    <LifecycleContext.Provider value={{ appState, isForeground: appState === 'active', reduceMotion }}>
      {children}
    </LifecycleContext.Provider>
  );
}

/** The lifecycle of the nearest `LifecycleProvider`. */
export function useLifecycle(): LifecycleValue {
  const value = useContext(LifecycleContext);
  if (!value) throw new Error('useLifecycle must be used inside LifecycleProvider');
  return value;
}

/** The lifecycle, or a foreground default without a provider (for components that also stand alone). */
export function useOptionalLifecycle(): LifecycleValue {
  return useContext(LifecycleContext) ?? { appState: 'active', isForeground: true, reduceMotion: readReduceMotion() };
}
