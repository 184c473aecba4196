import { useSyncExternalStore } from 'react';
import type { SchemeName } from './colors';

const QUERY = '(prefers-color-scheme: dark)';

function subscribe(onChange: () => void): () => void {
  if (typeof matchMedia !== 'function') return () => undefined;
  const list = matchMedia(QUERY);
  list.addEventListener('change', onChange);
  return () => list.removeEventListener('change', onChange);
}

const snapshot = (): SchemeName => (typeof matchMedia === 'function' && matchMedia(QUERY).matches ? 'dark' : 'light');

/** "dark" while the system reports a dark appearance, else "light"; follows changes. */
export function useSystemColorScheme(): SchemeName {
  return useSyncExternalStore(subscribe, snapshot, () => 'light');
}
