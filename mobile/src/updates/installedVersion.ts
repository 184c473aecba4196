import { BUILD_VERSION } from '@/api/buildVersion';

/** The web build's configured version: the program's one version. */
export const WEB_BUILD_VERSION: string = BUILD_VERSION;

/**
 * The installed version: the platform's application version when the runtime reports one (the desktop page
 * has none), else the web build's version.
 */
export function installedAppVersion(platformVersion: string | null = null): string {
  return platformVersion ?? WEB_BUILD_VERSION ?? '0.0.0';
}
