import { routes } from '@/routing/routes';

/** A recognised link of the application's own scheme. */
export type DeepLink = { kind: 'home' } | { kind: 'note'; id: string } | { kind: 'resetPassword'; token: string };

/** Reads a link: host and path joined, outer slashes dropped; null for anything not recognised. */
export function parseDeepLink(url: string): DeepLink | null {
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return null;
  }
  // The path's own leading slash is the joint, not part of the route.
  const route = [parsed.host, parsed.pathname.replace(/^\/+/, '')].join('/').replace(/^\/+|\/+$/g, '');
  if (route === '' || route === 'home') return { kind: 'home' };
  const note = /^note\/([^/]+)$/.exec(route);
  if (note) return { kind: 'note', id: decodeURIComponent(note[1]) };
  const token = parsed.searchParams.get('token');
  if (route === 'auth/reset-password' && token) return { kind: 'resetPassword', token };
  return null;
}

/** The path a recognised link leads to. */
export function destinationPath(link: DeepLink): string {
  if (link.kind === 'home') return '/';
  if (link.kind === 'note') return routes.note(link.id);
  return `/auth/reset-password?token=${encodeURIComponent(link.token)}`;
}
