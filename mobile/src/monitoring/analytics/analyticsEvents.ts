/** Parameters of an analytics event: only listed names with listed text values. */
export type AnalyticsParams = Record<string, string>;

/** An event that passed the allow-list. */
export interface SafeAnalyticsEvent {
  name: string;
  params: AnalyticsParams;
}

/** Screen names an analytics screen view may carry. */
export const ANALYTICS_SCREENS = [
  'home', 'library', 'book', 'reader', 'editor', 'new_writing', 'search', 'my', 'onboarding', 'other',
] as const;

/** The allow-list: every event that may be sent, with its parameters and their allowed values. */
export const ANALYTICS_ALLOW_LIST: Record<string, Record<string, readonly string[]>> = {
  screen_view: { screen_name: ANALYTICS_SCREENS },
  onboarding_complete: {},
  book_created: {},
  writing_saved: {},
  sync_connected: { provider: ['google-drive', 'icloud'] },
};

/** The event reduced to the allow-list, or undefined for an event that is not listed. */
export function safeAnalyticsEvent(name: string, params: Record<string, unknown> = {}): SafeAnalyticsEvent | undefined {
  if (!Object.hasOwn(ANALYTICS_ALLOW_LIST, name)) return undefined;
  const allowed = ANALYTICS_ALLOW_LIST[name];
  const safe: AnalyticsParams = {};
  for (const [param, value] of Object.entries(params)) {
    if (Object.hasOwn(allowed, param) && typeof value === 'string' && allowed[param].includes(value)) safe[param] = value;
  }
  return { name, params: safe };
}

/** The analytics screen name of a path (its query ignored). */
export function analyticsScreen(path: string): (typeof ANALYTICS_SCREENS)[number] {
  const route = path.split('?')[0].split('#')[0];
  if (route.startsWith('/onboarding')) return 'onboarding';
  if (route.startsWith('/note/')) return route.endsWith('/edit') ? 'editor' : 'reader';
  if (route.startsWith('/book/')) return 'book';
  if (route === '/write') return 'new_writing';
  if (route === '/library') return 'library';
  if (route === '/search') return 'search';
  if (route.startsWith('/my')) return 'my';
  if (route === '/' || route === '/home') return 'home';
  return 'other';
}
