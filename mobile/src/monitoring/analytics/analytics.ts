import { env } from '@/api/env';
import { completePendingDeviceReset, getStoredIdentity } from '@/identity/mobileIdentity';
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

/** The analytics user id of an identity: the SHA-256 of the fixed namespace followed by the id. */
export async function analyticsUserId(identityId: string): Promise<string> {
  return sha256Hex(`${monitoringSettings.analyticsNamespace}${identityId}`);
}

/** The analytics user id of the device's stored identity, or undefined while the device has none. */
export async function storedIdentityUserId(): Promise<string | undefined> {
  const identity = await getStoredIdentity();
  return identity === null ? undefined : analyticsUserId(identity.id);
}

const inertTransport: AnalyticsTransport = { setEnabled() {}, reset() {}, send() {} };

let initialization: Promise<void> | null = null;

/** Sets up analytics for this page once; failures end analytics for the page silently. */
export function initializeAnalytics(): Promise<void> {
  initialization ??= (async () => {
    // A reset erases the consent and the identity this service would read: it finishes first.
    try {
      await completePendingDeviceReset();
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
      userId: storedIdentityUserId,
    });
    installAnalyticsService(next);
    await next.initialize();
  })();
  return initialization;
}
