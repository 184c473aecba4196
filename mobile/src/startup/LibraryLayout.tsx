import { Outlet } from 'react-router';
import { AppSecurityGate } from '@/security';
import { LibraryEntryGate } from './LibraryEntryGate';
import { ResponsiveNavigationShell } from './ResponsiveNavigationShell';

/** The library area: entry gate, app-password gate, navigation shell. */
export function LibraryLayout() {
  return (
    <LibraryEntryGate>
      <AppSecurityGate>
        <ResponsiveNavigationShell>
          <Outlet />
        </ResponsiveNavigationShell>
      </AppSecurityGate>
    </LibraryEntryGate>
  );
}
