import { useEffect, useRef, useSyncExternalStore } from 'react';
import { useLocation } from 'react-router';
import { i18n } from '@/i18n/i18n';
import { analyticsScreen } from './analyticsEvents';
import { analyticsSnapshot, setAnalyticsConsent, subscribeAnalytics, trackAnalytics } from './analytics';

/** An action of the consent dialog. */
export interface ConsentDialogAction {
  label: string;
  variant: 'primary' | 'secondary';
  onPress: () => void;
}

/** The consent dialog as the overlay layer is asked to show it (never dismissible). */
export interface ConsentDialogRequest {
  title: string;
  description: string;
  dismissible: false;
  actions: ConsentDialogAction[];
}

/** Shows the consent dialog; the overlay provider installs it while mounted (without one the prompt waits). */
let presentConsentDialog: ((request: ConsentDialogRequest) => void) | null = null;
/** Installs the function that shows the consent dialog through the overlay queue. */
export function setConsentDialogPresenter(presenter: ((request: ConsentDialogRequest) => void) | null): void {
  presentConsentDialog = presenter;
}

let promptedThisPage = false;

/** Paths on which the consent question may be asked. */
const PROMPT_PATHS = new Set(['/library', '/my']);

/** The consent request with its texts in the current language. */
export function consentDialogRequest(): ConsentDialogRequest {
  return {
    title: i18n.t('my.analytics.title'),
    description: i18n.t('my.analytics.description'),
    dismissible: false,
    actions: [
      { label: i18n.t('my.analytics.decline'), variant: 'secondary', onPress: () => void setAnalyticsConsent('denied') },
      { label: i18n.t('my.analytics.allow'), variant: 'primary', onPress: () => void setAnalyticsConsent('granted') },
    ],
  };
}

/** Asks for consent once per page on the library or settings screen, and tracks screen views while granted. */
export function AnalyticsMonitor() {
  const { pathname } = useLocation();
  const snapshot = useSyncExternalStore(subscribeAnalytics, analyticsSnapshot, analyticsSnapshot);
  const lastScreen = useRef<string | null>(null);

  useEffect(() => {
    if (promptedThisPage || !presentConsentDialog) return;
    if (!snapshot.ready || !snapshot.available || snapshot.consent !== 'unknown' || !PROMPT_PATHS.has(pathname)) return;
    promptedThisPage = true;
    presentConsentDialog(consentDialogRequest());
  }, [pathname, snapshot]);

  useEffect(() => {
    if (snapshot.consent !== 'granted' || !snapshot.ready || snapshot.busy) {
      // Forget the last screen so the next granted state tracks the current one again.
      lastScreen.current = null;
      return;
    }
    const screen = analyticsScreen(pathname);
    if (screen === lastScreen.current) return;
    lastScreen.current = screen;
    trackAnalytics('screen_view', { screen_name: screen });
  }, [pathname, snapshot]);

  return null;
}
