import { isRouteErrorResponse, useRouteError } from 'react-router';
import { NotFoundScreen } from './NotFoundScreen';

/** The root route's error element: the not-found screen for unmatched paths, the error text for anything else. */
export function RouteErrorScreen() {
  const error = useRouteError();
  if (isRouteErrorResponse(error) && error.status === 404) return <NotFoundScreen />;
  const message = error instanceof Error ? error.message : String(error);
  return <main role="alert" className="route-error">{message}</main>;
}
