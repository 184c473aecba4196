/** The web build's configured version. */
export const WEB_BUILD_VERSION = '1.1.0';

/**
 * The installed version: the platform's application version when the runtime reports one (the desktop page
 * has none), else the web build's version.
 */
export function installedAppVersion(platformVersion: string | null = null): string {
  return platformVersion ?? WEB_BUILD_VERSION ?? '0.0.0';
}
