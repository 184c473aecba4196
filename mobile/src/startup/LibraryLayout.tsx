import { Outlet } from 'react-router';
import { LibraryEntryGate } from './LibraryEntryGate';
import { ResponsiveNavigationShell } from './ResponsiveNavigationShell';

/**
 * The library area: entry gate, app-password gate, navigation shell.
 * seam: AppSecurityGate comes with the app lock and goes between the entry gate and the shell.
 */
export function LibraryLayout() {
  return (
    <LibraryEntryGate>
      <ResponsiveNavigationShell>
        <Outlet />
      </ResponsiveNavigationShell>
    </LibraryEntryGate>
  );
}
