import { createContext, useContext, type ReactNode } from 'react';

/** The bottom space screens keep free for the floating tab bar, and the registration of their own footers. */
export interface FloatingTabInset {
  /** The space the bar needs below the content while it shows; 0 when it does not. */
  inset: number;
  footerPresent: boolean;
  registerFooter(): () => void;
}

const noop = () => {};
const FloatingTabInsetContext = createContext<FloatingTabInset>({ inset: 0, footerPresent: false, registerFooter: () => noop });

/** Supplies the tab bar's inset and the footer registration to the screens below. */
export function FloatingTabInsetProvider({ value, children }: { value: FloatingTabInset; children: ReactNode }) {
  return <FloatingTabInsetContext.Provider value={value}>{children}</FloatingTabInsetContext.Provider>;
}

/** The tab bar's inset for the current screen; outside the navigation shell 0 with nothing to register. */
export function useFloatingTabInset(): FloatingTabInset {
  return useContext(FloatingTabInsetContext);
}
