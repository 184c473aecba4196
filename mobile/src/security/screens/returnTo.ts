import { useSearchParams } from 'react-router';
import { isSafeInternalReturnPath, routes } from '@/routing/routes';

/** The path to go to after unlocking or setting up: `returnTo` when it is a safe internal path, else the library. */
export function safeReturnPath(returnTo: string | null | undefined): string {
  return isSafeInternalReturnPath(returnTo) ? returnTo : routes.library;
}

/** The safe `returnTo` of the current route (or "/library"), used only for the router's navigation. */
export function useReturnTo(): string {
  const [params] = useSearchParams();
  return safeReturnPath(params.get('returnTo'));
}

/** The unlock route asking to come back to `returnTo` afterwards. */
export function appUnlockPath(returnTo: string): string {
  return `${routes.appUnlock}?returnTo=${encodeURIComponent(returnTo)}`;
}
