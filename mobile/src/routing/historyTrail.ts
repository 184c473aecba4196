import type { NavigateFunction } from 'react-router';

/** What the trail needs of a router: its location changes, with how each came about. */
export interface TrailSource {
  readonly state: { readonly location: { readonly pathname: string }; readonly historyAction: string };
  subscribe(listener: (state: { location: { pathname: string }; historyAction: string }) => void): () => void;
}

// The path of every entry of the page's history this application made, by the router's entry index.
const trail = new Map<number, string>();

// The application's router numbers the entries it makes in `history.state.idx`, from 0 for the page's first;
// a page without that number (a router kept in memory) is taken to have history.
function currentIndex(): number {
  const state = (typeof window === 'undefined' ? null : window.history.state) as { idx?: unknown } | null;
  return typeof state?.idx === 'number' ? state.idx : Number.POSITIVE_INFINITY;
}

function note(pathname: string, action: string): void {
  const index = currentIndex();
  // A new entry drops every entry that came after it: the browser forgets them too.
  if (!Number.isFinite(index)) return;
  if (action === 'PUSH') for (const key of [...trail.keys()]) if (key > index) trail.delete(key);
  trail.set(index, pathname);
}

/** Follows the router's entries from now on, so that back actions know where back leads; gives the unsubscribe. */
export function followHistory(router: TrailSource): () => void {
  trail.clear();
  note(router.state.location.pathname, 'REPLACE');
  return router.subscribe((state) => note(state.location.pathname, state.historyAction));
}

/** True when the page's history holds an earlier entry of this application, which back would return to. */
export function hasEarlierEntry(): boolean {
  return currentIndex() > 0;
}

/** The path of the entry back would return to, when known. */
export function earlierPath(): string | undefined {
  const index = currentIndex();
  return index > 0 && Number.isFinite(index) ? trail.get(index - 1) : undefined;
}

/** Back to the previous screen, or to `fallback` in place of this one when there is none (a resumed start). */
export function goBack(navigate: NavigateFunction, fallback: string): void {
  if (hasEarlierEntry()) void navigate(-1);
  else void navigate(fallback, { replace: true });
}

/**
 * To `path`: back when the previous entry is `path` itself, else in place of this screen. Leaving an editor for
 * the reading view it was opened from never stacks a second reading view that back would leave for the editor.
 */
export function returnTo(navigate: NavigateFunction, path: string): void {
  if (earlierPath() === path) void navigate(-1);
  else void navigate(path, { replace: true });
}
