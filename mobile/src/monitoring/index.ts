export {
  SENTRY_ERROR_SOURCES, captureAppInitializationFailure, captureFatalRenderError, captureOperationalFailure,
  captureOtaFailure, initializeSentry, shouldSendSentryEvent,
} from './crashReporting';
export { operationalFailure } from './operationalFailure';
export type { OperationalFailure } from './operationalFailure';
export {
  analyticsSnapshot, initializeAnalytics, installAnalyticsService, setAnalyticsConsent, subscribeAnalytics, trackAnalytics,
} from './analytics/analytics';
export { AnalyticsService } from './analytics/AnalyticsService';
export type { AnalyticsConsent, AnalyticsSnapshot, AnalyticsTransport } from './analytics/AnalyticsService';
export { analyticsScreen, safeAnalyticsEvent } from './analytics/analyticsEvents';
export { AnalyticsMonitor, setConsentDialogPresenter } from './analytics/AnalyticsMonitor';
export {
  createResourceDiagnostics, diagnosticSubscription, diagnosticTask, diagnosticTimeout, resourceDiagnostics,
} from './resourceDiagnostics';
export { useScreenActivity } from './useScreenActivity';
