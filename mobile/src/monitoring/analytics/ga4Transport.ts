import type { AnalyticsParams } from './analyticsEvents';
import type { AnalyticsTransport } from './AnalyticsService';

/** Id of the tag script element. */
export const GA4_SCRIPT_ID = 'tavrin-ga4';

/** The page objects the transport touches, so tests can hand in their own. */
export interface Ga4Page {
  window: Record<string, unknown> & { dataLayer?: unknown[] };
  document: Pick<Document, 'getElementById' | 'createElement' | 'head'> & { cookie: string };
}

/** What the transport is built from. */
export interface Ga4Settings {
  measurementId: string;
  pageLocation: string;
  pageTitle: string;
}

/** Names of the cookies the tag sets: "_ga" and "_ga_<container>". */
function analyticsCookieNames(cookie: string): string[] {
  return cookie.split(';').map((part) => part.split('=')[0].trim()).filter((name) => name === '_ga' || name.startsWith('_ga_'));
}

/**
 * The analytics transport over the tag script. The script is added to the page only when the
 * transport is enabled, which happens only after consent.
 */
export function createGa4Transport(settings: Ga4Settings, page: Ga4Page): AnalyticsTransport {
  const { measurementId, pageLocation, pageTitle } = settings;
  const optOutFlag = `ga-disable-${measurementId}`;
  let enabled = false;

  // The tag reads the arguments object of each call, so this must stay a plain function.
  function gtag(..._args: unknown[]): void {
    page.window.dataLayer ??= [];
    // eslint-disable-next-line prefer-rest-params
    page.window.dataLayer.push(arguments);
  }

  const disable = () => {
    page.window[optOutFlag] = true;
    enabled = false;
  };

  return {
    setEnabled(next) {
      if (next === enabled) return;
      if (!next) {
        disable();
        return;
      }
      page.window[optOutFlag] = false;
      const denied = { ad_storage: 'denied', ad_user_data: 'denied', ad_personalization: 'denied' };
      gtag('consent', 'default', { analytics_storage: 'denied', ...denied });
      gtag('consent', 'update', { analytics_storage: 'granted', ...denied });
      gtag('js', new Date());
      gtag('config', measurementId, {
        send_page_view: false, cookie_domain: 'none', user_id: undefined, allow_google_signals: false,
        allow_ad_personalization_signals: false, page_location: pageLocation, page_referrer: '', page_title: pageTitle,
      });
      if (!page.document.getElementById(GA4_SCRIPT_ID)) {
        const script = page.document.createElement('script');
        script.id = GA4_SCRIPT_ID;
        script.async = true;
        script.src = `https://www.googletagmanager.com/gtag/js?id=${encodeURIComponent(measurementId)}`;
        page.document.head.appendChild(script);
      }
      enabled = true;
    },
    reset() {
      disable();
      for (const name of analyticsCookieNames(page.document.cookie)) {
        page.document.cookie = `${name}=; expires=Thu, 01 Jan 1970 00:00:00 GMT; path=/; SameSite=Lax`;
      }
      if (page.window.dataLayer) page.window.dataLayer.length = 0;
      gtag('set', { user_id: null });
      page.document.getElementById(GA4_SCRIPT_ID)?.remove();
    },
    send(name: string, params: AnalyticsParams, userId: string | undefined) {
      if (!enabled) return;
      gtag('event', name, {
        ...params, send_to: measurementId, user_id: userId, page_location: pageLocation, page_referrer: '', page_title: pageTitle,
      });
    },
  };
}
