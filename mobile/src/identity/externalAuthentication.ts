import { useEffect, useSyncExternalStore } from 'react';

/** A browser sign-in that is waiting for the writer: cancelling it ends the flow that registered it. */
export interface ExternalAuthentication {
  readonly cancel: () => void;
}

// One slot per window: a second browser sign-in would race the first for the same return.
let current: ExternalAuthentication | null = null;
const listeners = new Set<() => void>();
const notify = () => listeners.forEach((listener) => listener());

/**
 * Registers a running browser authentication and answers the function that ends it. Fails with
 * "authentication_in_progress" while another one is registered; ending clears the slot only if it
 * still holds this registration.
 */
export function beginExternalAuthentication(cancel: () => void): () => void {
  if (current !== null) throw new Error('authentication_in_progress');
  const registration: ExternalAuthentication = { cancel };
  current = registration;
  notify();
  return () => {
    if (current !== registration) return;
    current = null;
    notify();
  };
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** The browser authentication that is running now, or null (outside a view). */
export function currentExternalAuthentication(): ExternalAuthentication | null {
  return current;
}

/** The browser authentication that is running now, or null. */
export function useExternalAuthentication(): ExternalAuthentication | null {
  return useSyncExternalStore(subscribe, () => current, () => null);
}

// Screens that show the waiting text themselves; the window's card stays away while any does, so the
// writer reads it once.
let inPlace = 0;

/** Marks, while `active`, that the calling screen shows the waiting sign-in itself. */
export function useExternalAuthenticationShownInPlace(active: boolean): void {
  useEffect(() => {
    if (!active) return undefined;
    inPlace += 1;
    notify();
    return () => {
      inPlace -= 1;
      notify();
    };
  }, [active]);
}

/** Whether some screen shows the waiting sign-in itself. */
export function useExternalAuthenticationShownElsewhere(): boolean {
  return useSyncExternalStore(subscribe, () => inPlace > 0, () => false);
}
