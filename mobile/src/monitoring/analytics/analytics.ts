import { env } from '@/api/env';
import { sha256Hex } from '@/storage/randomness';
import { preferencesStorage } from '@/storage/stores';
import { monitoringSettings } from '../monitoringSettings';
import { createGa4Transport } from './ga4Transport';
import {
  AnalyticsService, INITIAL_ANALYTICS_SNAPSHOT, type AnalyticsSnapshot, type AnalyticsTransport,
} from './AnalyticsService';

/** True when the build may send analytics: a production build with a measurement id of the form "G-…". */
export function isAnalyticsAvailable(appEnv: string, measurementId: string | undefined): boolean {
  return appEnv === 'production' && measurementId !== undefined && /^G-[A-Z0-9]+$/.test(measurementId);
}

let service: AnalyticsService | null = null;
let unsubscribeService: (() => void) | null = null;
let current: AnalyticsSnapshot = INITIAL_ANALYTICS_SNAPSHOT;
const listeners = new Set<(snapshot: AnalyticsSnapshot) => void>();

function publish(snapshot: AnalyticsSnapshot): void {
  current = snapshot;
  for (const listener of listeners) listener(snapshot);
}

/** Makes `next` the page's analytics service; subscribers hear its snapshot at once. */
export function installAnalyticsService(next: AnalyticsService): void {
  unsubscribeService?.();
  service = next;
  unsubscribeService = next.subscribe(publish);
  publish(next.getSnapshot());
}

/** Tracks an allowed event (dropped without consent or before a service is installed). */
export function trackAnalytics(name: string, params?: Record<string, unknown>, once?: boolean): void {
  void service?.track(name, params, once);
}

/** The page's analytics snapshot. */
export function analyticsSnapshot(): AnalyticsSnapshot {
  return current;
}

/** Calls `listener` on every change of the snapshot; returns the unsubscribe function. */
export function subscribeAnalytics(listener: (snapshot: AnalyticsSnapshot) => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** Stores the writer's consent through the installed service. */
export async function setAnalyticsConsent(value: 'granted' | 'denied'): Promise<void> {
  await service?.setConsent(value);
}

/**
 * Waits until a pending device reset has finished.
 * seam: the device reset of the identity layer installs its waiter; until then nothing is pending.
 */
let waitForDeviceReset: () => Promise<void> = async () => undefined;
/** Installs the wait for a pending device reset (the identity layer does this). */
export function setDeviceResetWaiter(waiter: () => Promise<void>): void {
  waitForDeviceReset = waiter;
}

/**
 * Reads the stored device identity's id.
 * seam: the identity layer installs its own reader; until then the preference "identity.current" is read.
 */
let readIdentityId: () => Promise<string | undefined> = async () => {
  const raw = await preferencesStorage.get('identity.current');
  if (raw === null) return undefined;
  const parsed = JSON.parse(raw) as { identity?: { id?: unknown }; id?: unknown };
  const id = parsed.identity?.id ?? parsed.id;
  return typeof id === 'string' ? id : undefined;
};
/** Installs the reader of the device identity's id (the identity layer does this). */
export function setAnalyticsIdentityReader(reader: () => Promise<string | undefined>): void {
  readIdentityId = reader;
}

/** The analytics user id of an identity: the SHA-256 of the fixed namespace followed by the id. */
export async function analyticsUserId(identityId: string): Promise<string> {
  return sha256Hex(`${monitoringSettings.analyticsNamespace}${identityId}`);
}

const inertTransport: AnalyticsTransport = { setEnabled() {}, reset() {}, send() {} };

let initialization: Promise<void> | null = null;

/** Sets up analytics for this page once; failures end analytics for the page silently. */
export function initializeAnalytics(): Promise<void> {
  initialization ??= (async () => {
    try {
      await waitForDeviceReset();
    } catch {
      return;
    }
    const { ga4MeasurementId, analyticsPageLocation, analyticsPageTitle } = monitoringSettings;
    const available = isAnalyticsAvailable(env.EXPO_PUBLIC_APP_ENV, ga4MeasurementId);
    // Without an id there is nothing to load: the tag script never reaches the page.
    const transport = available && ga4MeasurementId !== undefined
      ? createGa4Transport(
        { measurementId: ga4MeasurementId, pageLocation: analyticsPageLocation, pageTitle: analyticsPageTitle },
        { window: window as unknown as Record<string, unknown>, document },
      )
      : inertTransport;
    const next = new AnalyticsService({
      storage: preferencesStorage,
      transport,
      available,
      userId: async () => {
        const id = await readIdentityId();
        return id === undefined ? undefined : analyticsUserId(id);
      },
    });
    installAnalyticsService(next);
    await next.initialize();
  })();
  return initialization;
}
