// The web side's check of a personal AI destination, before the shell's relay is asked to send.

/** The three provider API hosts that personal AI requests may reach (the shell names the same). */
export const PERSONAL_AI_HOSTS = {
  openai: 'api.openai.com',
  anthropic: 'api.anthropic.com',
  gemini: 'generativelanguage.googleapis.com',
} as const;

interface Endpoint {
  host: string;
  path: string | RegExp;
  /** The parser's search string: "" when the URL has no query. */
  search: string;
}

const ENDPOINTS: readonly Endpoint[] = [
  { host: PERSONAL_AI_HOSTS.openai, path: '/v1/models', search: '' },
  { host: PERSONAL_AI_HOSTS.openai, path: '/v1/chat/completions', search: '' },
  { host: PERSONAL_AI_HOSTS.anthropic, path: '/v1/models', search: '?limit=1000' },
  { host: PERSONAL_AI_HOSTS.anthropic, path: '/v1/messages', search: '' },
  { host: PERSONAL_AI_HOSTS.gemini, path: '/v1beta/models', search: '?pageSize=1000' },
  { host: PERSONAL_AI_HOSTS.gemini, path: /^\/v1beta\/models\/[A-Za-z0-9._-]+:streamGenerateContent$/, search: '?alt=sse' },
];

/**
 * Whether `url` names one of the provider endpoints that the relay serves. Checks no method: the
 * shell refuses a wrong one. Throws the URL parser's error when the text is not a URL.
 */
export function allowedPersonalAIUrl(url: string): boolean {
  const parsed = new URL(url);
  if (parsed.protocol !== 'https:') return false;
  if (parsed.username !== '' || parsed.password !== '' || parsed.port !== '' || parsed.hash !== '') return false;
  return ENDPOINTS.some(
    (endpoint) =>
      endpoint.host === parsed.hostname &&
      endpoint.search === parsed.search &&
      (typeof endpoint.path === 'string' ? endpoint.path === parsed.pathname : endpoint.path.test(parsed.pathname)),
  );
}
