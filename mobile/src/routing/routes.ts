/** Builders of every internal path; each builder percent-encodes its argument. */
export const routes = {
  library: '/library',
  write: '/write',
  search: '/search',
  recent: '/recent',
  trash: '/trash',
  my: '/my',
  bookmarks: '/my/bookmarks',
  publications: '/my/publications',
  resources: '/resources',
  appPasswordSetup: '/security/setup-password',
  appUnlock: '/security/unlock',
  book: (id: string) => `/book/${encodeURIComponent(id)}`,
  bookSettings: (id: string) => `/book/${encodeURIComponent(id)}/settings`,
  bookPrivacy: (id: string) => `/book/${encodeURIComponent(id)}/settings/privacy`,
  bookResources: (id: string) => `/book/${encodeURIComponent(id)}/resources`,
  bookUnlock: (id: string, returnTo?: string) =>
    `/book/${encodeURIComponent(id)}/unlock${returnTo === undefined ? '' : `?returnTo=${encodeURIComponent(returnTo)}`}`,
  note: (id: string) => `/note/${encodeURIComponent(id)}`,
  editNote: (id: string) => `/note/${encodeURIComponent(id)}/edit`,
} as const;

// A backslash is read as a slash by browsers ("/\evil.example" leaves the site), and control
// characters are dropped from URLs before parsing, so both are refused as well.
const UNSAFE_CHARACTER = /[\\\u0000-\u001f\u007f]/;

/** True only for a path inside this application: starts with "/", not "//", holds no "://", no backslash and no control character. */
export function isSafeInternalReturnPath(path: unknown): path is string {
  return typeof path === 'string' && path.startsWith('/') && !path.startsWith('//') && !path.includes('://')
    && !UNSAFE_CHARACTER.test(path);
}

/** True for "/write" and for "/note/<one segment>/edit": the paths of the editor. */
export function isWritingPath(path: string): boolean {
  return path === routes.write || /^\/note\/[^/]+\/edit$/.test(path);
}
