import { useEffect, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { useLocation } from 'react-router';
import { CoachmarkProvider, CoachmarkViewport } from '@/coachmarks';
import { LocalContentProvider, useLocalContent } from '@/content';
import { getContentStore } from '@/content/getContentStore';
import { EditorContentProvider } from '@/editor/editorContent';
import { completePendingDeviceReset } from '@/identity';
import { ScreenState, TavrinLoading } from '@/kit';
import { LifecycleProvider, OverlayProvider, OverlayViewport, useHasGlobalLoading } from '@/overlay';
import { AppSecurityProvider, BiometricProvider, PermissionProvider } from '@/security';
import { NetworkProvider } from '@/storage';
import { ThemeProvider } from '@/theme';
import { AppClockProvider } from './appClock';
import { AppSetup } from './AppSetup';
import { GlobalErrorBoundary } from './GlobalErrorBoundary';
import { PersistedQueryProvider } from './queryCache';
import { ReadingAppearanceProvider } from './readingAppearance';
import { ResourceDiagnosticsMonitor } from './ResourceDiagnosticsMonitor';
import { ResponsiveLayoutProvider } from './responsiveLayout';

/** Lifecycle, app clock and responsive layout for everything below. */
export function AppSetupProvider({ children }: { children: ReactNode }) {
  return (
    <LifecycleProvider>
      <AppClockProvider>
        <ResponsiveLayoutProvider>{children}</ResponsiveLayoutProvider>
      </AppClockProvider>
    </LifecycleProvider>
  );
}

/** Shows the loading animation, after 800 ms, while any global loading is registered (never over a browser sign-in). */
export function GlobalLoadingHost() {
  return useHasGlobalLoading() ? <TavrinLoading presentation="overlay" delayMs={800} /> : null;
}

/** Gives the editors the local content's store, so their saves reach the screens' write feed. */
function EditorContent({ children }: { children: ReactNode }) {
  const content = useLocalContent();
  return <EditorContentProvider getStore={content.getRepository}>{children}</EditorContentProvider>;
}

function ProviderTree({ children }: { children: ReactNode }) {
  const { pathname } = useLocation();
  return (
    <GlobalErrorBoundary>
      <ThemeProvider>
        <ReadingAppearanceProvider>
          <AppSetupProvider>
            <CoachmarkProvider route={pathname}>
              <OverlayProvider renderHost={false}>
                <NetworkProvider>
                  <PersistedQueryProvider>
                    <ResourceDiagnosticsMonitor />
                    <AppSetup>
                      <AppSecurityProvider>
                        <PermissionProvider>
                          <BiometricProvider>
                            {/* seam: the sync provider and PublicationCoordinator (sync and publication) go inside
                                LocalContentProvider, around the screens. */}
                            <LocalContentProvider getContentStore={getContentStore}>
                              <EditorContent>{children}</EditorContent>
                              <CoachmarkViewport />
                              <OverlayViewport />
                              <GlobalLoadingHost />
                            </LocalContentProvider>
                          </BiometricProvider>
                        </PermissionProvider>
                      </AppSecurityProvider>
                    </AppSetup>
                  </PersistedQueryProvider>
                </NetworkProvider>
              </OverlayProvider>
            </CoachmarkProvider>
          </AppSetupProvider>
        </ReadingAppearanceProvider>
      </ThemeProvider>
    </GlobalErrorBoundary>
  );
}

/** Completes a pending device reset, then mounts the providers every screen relies on. */
export function AppProviders({ children }: { children: ReactNode }) {
  const { t } = useTranslation();
  const [state, setState] = useState<'checking' | 'ready' | 'failed'>('checking');
  useEffect(() => {
    if (state !== 'checking') return;
    let mounted = true;
    completePendingDeviceReset().then(() => mounted && setState('ready'), () => mounted && setState('failed'));
    return () => {
      mounted = false;
    };
  }, [state]);
  if (state === 'ready') return <ProviderTree>{children}</ProviderTree>;
  if (state === 'failed') {
    return <ScreenState kind="error" description={t('my.resetFailed')} actionLabel={t('common.startup.retry')} onAction={() => setState('checking')} />;
  }
  return <div role="progressbar" aria-busy="true" style={{ flex: 1, display: 'grid', placeItems: 'center' }}><TavrinLoading presentation="inline" /></div>;
}
