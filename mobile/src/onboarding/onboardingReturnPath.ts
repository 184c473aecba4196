import { isSafeInternalReturnPath } from '@/routing/routes';
import { LIBRARY_PATH } from './onboardingStorageKeys';

// Paths that must never be the first page after onboarding: onboarding itself, and the pages that
// run outside the library (public shares, account links).
const REFUSED_PREFIXES = ['/onboarding', '/share/', '/auth/'];

/**
 * The path to open after onboarding for a stored return path: the path itself when it is a safe
 * internal path outside onboarding, public shares and account links, else the library.
 */
export function onboardingReturnPath(stored: string | null | undefined): string {
  if (!isSafeInternalReturnPath(stored)) return LIBRARY_PATH;
  return REFUSED_PREFIXES.some((prefix) => stored.startsWith(prefix)) ? LIBRARY_PATH : stored;
}
