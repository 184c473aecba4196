import { createContext, useContext, useEffect } from 'react';
import { resourceDiagnostics } from './resourceDiagnostics';

/**
 * Whether the surrounding screen has focus: true for every mounted screen, since the route table unmounts a
 * screen once the writer leaves it. A provider of false stands for a screen kept mounted out of sight.
 */
export const ScreenFocusContext = createContext(true);

const SETTLE_DELAY_MS = 500;

/** True while the calling screen has focus; holds "screen" and "focus" resources for diagnostics. */
export function useScreenActivity(name: string): boolean {
  const focused = useContext(ScreenFocusContext);
  useEffect(() => resourceDiagnostics.acquire('screen', name), [name]);
  useEffect(() => {
    if (!focused) return undefined;
    const release = resourceDiagnostics.acquire('focus', name);
    const timer = setTimeout(() => resourceDiagnostics.report(`settled:${name}`), SETTLE_DELAY_MS);
    return () => {
      clearTimeout(timer);
      release();
    };
  }, [focused, name]);
  return focused;
}
