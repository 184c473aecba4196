import { Navigate } from 'react-router';
import { routes } from '@/routing/routes';

/** Settings now lives on the My screen. */
export default function Redirect() {
  return <Navigate to={routes.my} replace />;
}
