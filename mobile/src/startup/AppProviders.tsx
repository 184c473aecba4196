import { useEffect, useMemo, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { useLocation } from 'react-router';
import { CoachmarkProvider, CoachmarkViewport } from '@/coachmarks';
import { LocalContentProvider, createSqliteContentStore, useLocalContent } from '@/content';
import { EditorContentProvider } from '@/editor/editorContent';
import { completePendingDeviceReset } from '@/identity';
import { ScreenState, TavrinLoading } from '@/kit';
import { LifecycleProvider, OverlayProvider, OverlayViewport, useHasGlobalLoading } from '@/overlay';
import { AppSecurityProvider, BiometricProvider, PermissionProvider } from '@/security';
import { NetworkProvider } from '@/storage';
import { CloudSyncService, SyncProvider, createApplicationSyncRegistry, syncRuntime } from '@/sync';
import { ThemeProvider } from '@/theme';
import { AppClockProvider } from '@/lifecycle/appClock';
import { launchUpkeep } from '@/lifecycle/launchUpkeep';
import { AppSetup } from './AppSetup';
import { ApplicationManuscriptServices } from './ApplicationManuscriptServices';
import { startupTestHooks } from './testHooks';
import { useAutomaticSyncEnabled } from './automaticSync';
import { GlobalErrorBoundary } from './GlobalErrorBoundary';
import { PersistedQueryProvider } from './queryCache';
import { ReadingAppearanceProvider } from './readingAppearance';
import { ResourceDiagnosticsMonitor } from './ResourceDiagnosticsMonitor';
import { ResponsiveLayoutProvider } from '@/layout/responsiveLayout';
import { PublicationCoordinator } from '@/sharing/PublicationCoordinator';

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
  useEffect(() => {
    const hooks = startupTestHooks();
    if (hooks) hooks.content = content.getRepository;
  }, [content]);
  return <EditorContentProvider getStore={content.getRepository}>{children}</EditorContentProvider>;
}

/** The application's cloud backends, whose content stores are the library's content stores. */
export const syncBackendRegistry = createApplicationSyncRegistry(createSqliteContentStore);
const cloudSyncService = new CloudSyncService(syncBackendRegistry);
// The content store of the active sync backend.
const activeContentStore = async () => (await syncBackendRegistry.getActive()).getContentStore();

/** The sync engine over the local content's write feed, automatic on the paths where that is allowed. */
function LibrarySync({ pathname, children }: { pathname: string; children: ReactNode }) {
  const { subscribe } = useLocalContent();
  const localChanges = useMemo(() => ({ subscribe }), [subscribe]);
  const automaticSyncEnabled = useAutomaticSyncEnabled(pathname);
  return (
    <SyncProvider service={cloudSyncService} runtime={syncRuntime} localChanges={localChanges} automaticSyncEnabled={automaticSyncEnabled}
      upkeep={launchUpkeep.ready}>
      {children}
    </SyncProvider>
  );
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
                            <LocalContentProvider getContentStore={activeContentStore}>
                              <LibrarySync pathname={pathname}>
                                <PublicationCoordinator />
                                <EditorContent>
                                  <ApplicationManuscriptServices>{children}</ApplicationManuscriptServices>
                                </EditorContent>
                                <CoachmarkViewport />
                                <OverlayViewport />
                                <GlobalLoadingHost />
                              </LibrarySync>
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
