import { createContext, useCallback, useContext, useEffect, useMemo, useReducer, useState, type ReactNode } from 'react';
import { FloatingTabInsetProvider } from '@/kit/floatingTabInset';
import { useLocation, useNavigate } from 'react-router';
import { useOverlayActive } from '@/overlay/OverlayContext';
import { clearLocalWritingSession } from '@/routing/writingSession';
import { isWritingPath } from '@/routing/routes';
import { AppNavigationSidebar } from './AppNavigationSidebar';
import { FloatingTabBar } from './FloatingTabBar';
import { destinations, floatingTabClearance, initialFloatingTab, keepsTabClearance, reduceFloatingTab } from './navigation';
import { useResponsiveLayout } from '@/layout/responsiveLayout';
import { useScreenInsets } from '@/layout/screenInsets';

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
  const inset = barShown ? floatingTabClearance(insets) : 0;
  // Screens that leave room themselves, and screens with a footer of their own, get no padding here.
  const contentPadding = footers === 0 && keepsTabClearance(pathname) ? inset : 0;
  const insetValue = useMemo(() => ({ inset, footerPresent: footers > 0, registerFooter }), [inset, footers, registerFooter]);

  return (
    <EditorNavigationProvider value={editorNavigation}>
      <FloatingTabInsetProvider value={insetValue}>
        <div className="navigation-shell" style={{ display: 'flex', flex: 1, minWidth: 0, minHeight: 0, position: 'relative' }}>
          {usesNavigationRail ? <AppNavigationSidebar pathname={pathname} /> : null}
          <div className="navigation-content" style={{ display: 'flex', flex: 1, minWidth: 0, minHeight: 0, paddingBottom: contentPadding }}>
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
