import { env } from '@/api/env';
import { isInsideShell } from '@/shell/internals';
import { operationalFailure } from './operationalFailure';
import { monitoringSettings } from './monitoringSettings';

/** The only sources whose events are sent. */
export const SENTRY_ERROR_SOURCES = ['render-boundary', 'app-initialization', 'ota-update', 'storage', 'sync'] as const;

/** What a report carries besides the error. */
export interface CrashReportContext {
  tags: Record<string, string>;
  extra?: Record<string, unknown>;
  fingerprint?: string[];
}

/** The crash-report service's client, as the reporter uses it. */
export interface CrashReportClient {
  init(options: CrashReportOptions): void;
  captureException(error: Error, context: CrashReportContext): void;
}

/** Settings handed to the client: no breadcrumbs, sessions, tracing, screenshots or personal data. */
export interface CrashReportOptions {
  dsn: string;
  environment: 'production';
  release: string;
  dist?: string;
  maxBreadcrumbs: 0;
  beforeBreadcrumb: () => null;
  beforeSend: (tags: Record<string, string>) => boolean;
  sendDefaultPii: false;
  autoSessionTracking: false;
  enableNativeCrashHandling: false;
  enableAppHangTracking: false;
  enableWatchdogTerminationTracking: false;
  enableCaptureFailedRequests: false;
  attachScreenshot: false;
  attachViewHierarchy: false;
  tracesSampleRate: 0;
  profilesSampleRate: 0;
  replaysSessionSampleRate: 0;
  replaysOnErrorSampleRate: 0;
}

/** True for an event whose `error.source` tag is one of `SENTRY_ERROR_SOURCES`. */
export function shouldSendSentryEvent(tags: Record<string, string> | undefined): boolean {
  const source = tags?.['error.source'];
  return source !== undefined && (SENTRY_ERROR_SOURCES as readonly string[]).includes(source);
}

/** What a crash reporter is built from. */
export interface CrashReporterSettings {
  enabled: boolean;
  dsn?: string;
  release: string;
  dist?: string;
  platform: 'macos' | 'web';
  client: CrashReportClient | null;
  now: () => number;
}

const DEDUPE_WINDOW_MS = 60_000;
const DEDUPE_CAPACITY = 100;

function asError(value: unknown, fallback: string): Error {
  return value instanceof Error ? value : new Error(fallback);
}

/** Builds the report functions; every one of them returns quietly and never throws. */
export function createCrashReporter(settings: CrashReporterSettings) {
  let initialized = false;
  const recent = new Map<string, number>();

  const send = (error: Error, context: CrashReportContext) => {
    if (!initialized || !settings.client || !shouldSendSentryEvent(context.tags)) return;
    settings.client.captureException(error, context);
  };
  const guarded = <A extends unknown[]>(body: (...args: A) => void) => (...args: A): void => {
    try {
      body(...args);
    } catch {
      // Reporting must never become the failure.
    }
  };

  return {
    /** Starts the client when reporting is on; answers whether it did. */
    initializeSentry(): boolean {
      if (initialized) return true;
      if (!settings.enabled || !settings.client || settings.dsn === undefined) return false;
      try {
        settings.client.init({
          dsn: settings.dsn, environment: 'production', release: settings.release, dist: settings.dist,
          maxBreadcrumbs: 0, beforeBreadcrumb: () => null, beforeSend: shouldSendSentryEvent, sendDefaultPii: false,
          autoSessionTracking: false, enableNativeCrashHandling: false, enableAppHangTracking: false,
          enableWatchdogTerminationTracking: false, enableCaptureFailedRequests: false, attachScreenshot: false,
          attachViewHierarchy: false, tracesSampleRate: 0, profilesSampleRate: 0, replaysSessionSampleRate: 0,
          replaysOnErrorSampleRate: 0,
        });
        initialized = true;
      } catch {
        return false;
      }
      return true;
    },
    captureFatalRenderError: guarded((error: unknown, componentStack?: string) => {
      send(asError(error, String(error)), {
        tags: { 'error.source': 'render-boundary' },
        extra: componentStack !== undefined ? { componentStack } : undefined,
      });
    }),
    captureAppInitializationFailure: guarded((error: unknown) => {
      send(asError(error, String(error)), { tags: { 'error.source': 'app-initialization' } });
    }),
    captureOtaFailure: guarded((error: unknown, operation: string) => {
      send(asError(error, 'Unknown OTA update failure'), {
        tags: { 'error.source': 'ota-update', feature: 'ota-update', 'ota.operation': operation },
      });
    }),
    captureOperationalFailure: guarded((area: string, operation: string, error: unknown) => {
      if (!settings.enabled) return;
      const failure = operationalFailure(area, operation, error);
      if (!failure) return;
      const key = `${area}:${operation}:${failure.code}:${failure.httpStatus ?? ''}`;
      const now = settings.now();
      const last = recent.get(key);
      if (last !== undefined && now - last < DEDUPE_WINDOW_MS) return;
      if (recent.size >= DEDUPE_CAPACITY) recent.clear();
      recent.set(key, now);
      const tags: Record<string, string> = {
        'error.source': area, operation, 'error.code': failure.code, platform: settings.platform,
      };
      if (failure.httpStatus !== undefined) tags['http.status'] = String(failure.httpStatus);
      send(new Error(`${area}.${operation}: ${failure.code}`), { tags, fingerprint: [area, operation, failure.code] });
    }),
  };
}

/**
 * The application's crash reporter. Reporting is on only in a production build that names a
 * crash-report address; this build names none, so every function returns without contacting anything.
 * seam: no crash-report client is bundled; a build that configures an address must install one here.
 */
export const crashReporter = createCrashReporter({
  enabled: env.EXPO_PUBLIC_APP_ENV === 'production' && !import.meta.env.DEV && env.EXPO_PUBLIC_SENTRY_DSN !== undefined,
  dsn: env.EXPO_PUBLIC_SENTRY_DSN,
  release: `${monitoringSettings.slug}@${monitoringSettings.version}`,
  platform: isInsideShell() ? 'macos' : 'web',
  client: null,
  now: () => Date.now(),
});

export const {
  initializeSentry, captureFatalRenderError, captureAppInitializationFailure, captureOtaFailure, captureOperationalFailure,
} = crashReporter;
