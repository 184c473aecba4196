import { lazy, Suspense } from 'react';
import { useLocation } from 'react-router';

const ApplicationStartup = lazy(() => import('./ApplicationStartup'));
const PublicStartup = lazy(() => import('./PublicStartup'));

/** True for the shared-document pages, which take the public start-up sequence. */
export function isPublicPath(path: string): boolean {
  return path.startsWith('/share/');
}

/** The root layout: the public start-up for shared pages, the application's own for every other path. */
export function RootLayout() {
  const { pathname } = useLocation();
  // Nothing is drawn while a start-up chunk loads; a failed load goes to the router's error handling.
  return <Suspense fallback={null}>{isPublicPath(pathname) ? <PublicStartup /> : <ApplicationStartup />}</Suspense>;
}
