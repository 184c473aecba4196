import { I18nextProvider } from 'react-i18next';
import { Outlet } from 'react-router';
import '@/identity';
import { i18n } from '@/i18n';
import { AnalyticsMonitor, initializeAnalytics, initializeSentry } from '@/monitoring';
import { WEB_BUILD_VERSION } from '@/updates/installedVersion';
import { UpdateGate } from '@/updates/UpdateGate';
import { AppProviders } from './AppProviders';
import { DeepLinkHandler } from './DeepLinkHandler';
import { ExternalAuthenticationNotice } from './ExternalAuthenticationNotice';
import { initializeI18n } from './initializeI18n';

// Once, when this chunk is first evaluated. None of these may throw.
try {
  initializeSentry();
} catch { /* crash reporting stays off */ }
void initializeAnalytics().catch(() => undefined);
console.info('Tavrin runtime', {
  version: WEB_BUILD_VERSION, build: null, updateId: null, runtimeVersion: null, channel: null, embedded: false, emergencyLaunch: false,
});
void initializeI18n().catch(() => undefined);

/** The application's start-up sequence: providers, set-up steps, then the screens. */
export default function ApplicationStartup() {
  return (
    <I18nextProvider i18n={i18n}>
      <AppProviders>
        <UpdateGate>
          <AnalyticsMonitor />
          <DeepLinkHandler />
          <Outlet />
          <ExternalAuthenticationNotice />
        </UpdateGate>
      </AppProviders>
    </I18nextProvider>
  );
}
