import { createContext, useCallback, useContext, useEffect, useMemo, useReducer, useState, type ReactNode } from 'react';
import { useLocation, useNavigate } from 'react-router';
import { useOverlayActive } from '@/overlay/OverlayContext';
import { clearLocalWritingSession } from '@/routing/writingSession';
import { isWritingPath } from '@/routing/routes';
import { AppNavigationSidebar } from './AppNavigationSidebar';
import { FloatingTabBar } from './FloatingTabBar';
import { destinations, floatingTabClearance, initialFloatingTab, keepsTabClearance, reduceFloatingTab } from './navigation';
import { useResponsiveLayout } from './responsiveLayout';
import { useScreenInsets } from './screenInsets';

/** What screens tell the navigation shell. */
export interface EditorNavigation {
  setTabBarVisible(visible: boolean): void;
  onScroll(y: number): void;
}

const noop = () => {};
const EditorNavigationContext = createContext<EditorNavigation>({ setTabBarVisible: noop, onScroll: noop });

/** Supplies the screen callbacks of a navigation shell. */
export function EditorNavigationProvider({ value, children }: { value: EditorNavigation; children: ReactNode }) {
  return <EditorNavigationContext.Provider value={value}>{children}</EditorNavigationContext.Provider>;
}

/** The shell's screen callbacks; outside the shell both do nothing. */
export function useEditorNavigation(): EditorNavigation {
  return useContext(EditorNavigationContext);
}

/** The bottom space screens keep free for the tab bar, and their footer registration. */
export interface FloatingTabInset {
  inset: number;
  footerPresent: boolean;
  registerFooter(): () => void;
}

const FloatingTabInsetContext = createContext<FloatingTabInset>({ inset: 0, footerPresent: false, registerFooter: () => noop });

/** Supplies the tab bar's inset and the footer registration to the screens below. */
export function FloatingTabInsetProvider({ value, children }: { value: FloatingTabInset; children: ReactNode }) {
  return <FloatingTabInsetContext.Provider value={value}>{children}</FloatingTabInsetContext.Provider>;
}

/** The tab bar's inset for the current screen. */
export function useFloatingTabInset(): FloatingTabInset {
  return useContext(FloatingTabInsetContext);
}

/** Lays out the library area: the sidebar on wide windows, the floating tab bar over the content otherwise. */
export function ResponsiveNavigationShell({ children }: { children: ReactNode }) {
  const { pathname } = useLocation();
  const navigate = useNavigate();
  const { usesNavigationRail } = useResponsiveLayout();
  const insets = useScreenInsets();
  const overlayActive = useOverlayActive();
  const [tab, dispatch] = useReducer(reduceFloatingTab, pathname, initialFloatingTab);
  const [footers, setFooters] = useState(0);
  const inEditor = pathname.endsWith('/edit');

  // Leaving the editor forgets where the writer was.
  useEffect(() => {
    if (!isWritingPath(pathname)) void clearLocalWritingSession().catch(() => undefined);
  }, [pathname]);
  useEffect(() => dispatch({ type: 'reset', visible: !inEditor }), [inEditor]);
  useEffect(() => dispatch({ type: 'overlay', visible: overlayActive }), [overlayActive]);

  const editorNavigation = useMemo<EditorNavigation>(() => ({
    setTabBarVisible: (visible) => dispatch({ type: 'reset', visible }),
    onScroll: (y) => dispatch({ type: 'scroll', y }),
  }), []);
  const registerFooter = useCallback(() => {
    setFooters((count) => count + 1);
    let registered = true;
    return () => {
      if (registered) setFooters((count) => count - 1);
      registered = false;
    };
  }, []);

  const barShown = !usesNavigationRail && !inEditor && tab.visible && !overlayActive;
  const inset = barShown && footers === 0 && keepsTabClearance(pathname) ? floatingTabClearance(insets) : 0;
  const insetValue = useMemo(() => ({ inset, footerPresent: footers > 0, registerFooter }), [inset, footers, registerFooter]);

  return (
    <EditorNavigationProvider value={editorNavigation}>
      <FloatingTabInsetProvider value={insetValue}>
        <div className="navigation-shell" style={{ display: 'flex', flex: 1, minWidth: 0, minHeight: 0, position: 'relative' }}>
          {usesNavigationRail ? <AppNavigationSidebar pathname={pathname} /> : null}
          <div className="navigation-content" style={{ display: 'flex', flex: 1, minWidth: 0, minHeight: 0, paddingBottom: inset }}>
            {children}
          </div>
          {usesNavigationRail ? null : (
            <FloatingTabBar tabs={destinations} pathname={pathname} shown={barShown}
              onSelect={(href) => navigate(href, { replace: true })} />
          )}
        </div>
      </FloatingTabInsetProvider>
    </EditorNavigationProvider>
  );
}
