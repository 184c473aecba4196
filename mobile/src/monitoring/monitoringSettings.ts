import { env } from '@/api/env';
import { BUILD_VERSION } from '@/api/buildVersion';

/**
 * Settings of this build that monitoring reads: the application slug and version for release names,
 * the analytics measurement id (none in this build) and the fixed page location sent with events.
 */
export const monitoringSettings = {
  slug: 'tavrin',
  version: BUILD_VERSION,
  ga4MeasurementId: undefined as string | undefined,
  analyticsPageLocation: new URL('/app', env.EXPO_PUBLIC_WEB_URL).toString(),
  analyticsPageTitle: 'Tavrin',
  /** Prefix of the text hashed into the analytics user id; the same for every install. */
  analyticsNamespace: 'tavrin.analytics.user.v1:',
};
