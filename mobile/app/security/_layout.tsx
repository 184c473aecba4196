import { Outlet } from 'react-router';

/** The security screens: a stack without headers. */
export default function SecurityLayout() {
  return <Outlet />;
}
