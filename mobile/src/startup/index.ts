export { AppProviders, AppSetupProvider, GlobalLoadingHost } from './AppProviders';
export { ExternalAuthenticationNotice } from './ExternalAuthenticationNotice';
export { AppSetup, setupOperations } from './AppSetup';
export { AppClockProvider, msUntilNextMinute, useAppClock } from './appClock';
export { AppNavigationSidebar, COLLAPSED_RAIL_WIDTH } from './AppNavigationSidebar';
export { DeepLinkHandler } from './DeepLinkHandler';
export { destinationPath, parseDeepLink } from './deepLinks';
export type { DeepLink } from './deepLinks';
export { FloatingTabBar } from './FloatingTabBar';
export { GlobalErrorBoundary } from './GlobalErrorBoundary';
export { APP_LANGUAGE_KEY, applyInterfaceLanguage, initializeI18n } from './initializeI18n';
export { installedAppVersion, WEB_BUILD_VERSION } from '@/updates/installedVersion';
export {
  decideLibraryEntry, LibraryEntryGate, ONBOARDING_COMPLETE_KEY, ONBOARDING_CREATION_KEY, ONBOARDING_INTENT_KEY, ONBOARDING_RESULT_KEY,
  ONBOARDING_RETURN_KEY, RENEWAL_RECOVERY_PROVIDER_KEY,
} from './LibraryEntryGate';
export type { EntryDecision, EntryIdentity, EntryInputs } from './LibraryEntryGate';
export {
  destinations, FLOATING_TAB_BAR_GAP, FLOATING_TAB_BAR_HEIGHT, FLOATING_TAB_BAR_MARGIN, floatingTabClearance, initialFloatingTab, isSelected,
  reduceFloatingTab,
} from './navigation';
export type { Destination, FloatingTabAction, FloatingTabState } from './navigation';
export { NAVIGATION_COLLAPSED_KEY, useNavigationPreferences } from './navigationPreferences';
export { obsoleteRevisionQueries, useCancelInactiveQuery, usePruneInactiveRevisions } from './queryHygiene';
export {
  DOCUMENT_THUMBNAIL_KEY, INLINE_ATTACHMENT_IMAGES_KEY, releasableImageUris, releaseImageUri, watchQueryImageCleanup,
} from './queryImageCleanup';
export { PersistedQueryProvider, QUERY_CACHE_BUSTER, queryClient, shouldPersistQuery, useIsRestoring } from './queryCache';
export { READING_PRESENTATION_DISABLED, ReadingAppearanceProvider, useReadingAppearance } from './readingAppearance';
export type { ReadingAppearance, ReadingAppearanceValue } from './readingAppearance';
export { queryCacheFigures, ResourceDiagnosticsMonitor } from './ResourceDiagnosticsMonitor';
export { isPublicPath, RootLayout } from './RootLayout';
export { resolveResponsiveLayout, ResponsiveLayoutProvider, useAppViewport, useDesktopLayout, useResponsiveLayout } from './responsiveLayout';
export type { ResponsiveLayout } from './responsiveLayout';
export {
  EditorNavigationProvider, ResponsiveNavigationShell, useEditorNavigation,
} from './ResponsiveNavigationShell';
export type { EditorNavigation } from './ResponsiveNavigationShell';
export { FloatingTabInsetProvider, useFloatingTabInset } from '@/kit/floatingTabInset';
export type { FloatingTabInset } from '@/kit/floatingTabInset';
export { EditorFooter, EditorHeader, EditorScreen, Screen, ScrollScreen } from './Screen';
export type { EditorBarProps, ScreenEdge, ScreenProps, ScrollScreenProps } from './Screen';
export { BottomInset, useScreenInsets } from './screenInsets';
export type { ScreenInsets } from './screenInsets';
export { runSetupSteps, SETUP_STEP_TIMEOUT_MS, watchdogMessage, withTimeLimit } from './setupSteps';
export type { SetupOperations } from './setupSteps';
