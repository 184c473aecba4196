import type { MobileEnv } from './env';

const LOCAL_HOSTS = new Set(['localhost', '127.0.0.1']);

/**
 * The backend's base address for the web platform: the API setting in normalised form, with a
 * local host name replaced by the configured dev host's name (keeping the setting's own port), and
 * one trailing "/" removed.
 */
export function resolveApiUrl(settings: Pick<MobileEnv, 'EXPO_PUBLIC_API_URL' | 'EXPO_PUBLIC_DEV_HOST'>): string {
  const url = new URL(settings.EXPO_PUBLIC_API_URL);
  const devHost = settings.EXPO_PUBLIC_DEV_HOST;
  if (LOCAL_HOSTS.has(url.hostname) && devHost !== undefined) {
    url.hostname = devHost.split(':')[0];
  }
  const text = url.toString();
  return text.endsWith('/') ? text.slice(0, -1) : text;
}
