import { createContext, useContext, useEffect, useRef } from 'react';
import type { OverlayRequest } from './overlayRequest';

/** The stable half of the overlay API. */
export interface OverlayActions {
  /** Queues a request and returns its id. */
  show(request: OverlayRequest): number;
  /** Hides an entry (the front one without an id); with finished, removes it at once. */
  hide(id?: number, finished?: boolean): void;
  update(id: number, request: OverlayRequest): void;
}

/** The overlay API with the queue's state. */
export interface OverlayApi extends OverlayActions {
  /** The queue is not empty. */
  active: boolean;
  clear(): void;
}

/** Actions of the nearest `OverlayProvider` (stable across renders). */
export const OverlayActionsContext = createContext<OverlayActions | null>(null);
/**
 * State and actions of the nearest `OverlayProvider`. The value changes only when `active` does, so a
 * screen that reads it and renders an overlay is not rendered again by its own overlay's updates.
 */
export const OverlayStateContext = createContext<OverlayApi | null>(null);

/** The overlay API; fails outside `OverlayProvider`. */
export function useOverlay(): OverlayApi {
  const value = useContext(OverlayStateContext);
  if (!value) throw new Error('useOverlay must be used inside OverlayProvider');
  return value;
}

/** The overlay actions; fails outside `OverlayProvider`. */
export function useOverlayActions(): OverlayActions {
  const value = useContext(OverlayActionsContext);
  if (!value) throw new Error('useOverlayActions must be used inside OverlayProvider');
  return value;
}

/** True while some overlay is queued (false without a provider). */
export function useOverlayActive(): boolean {
  return useContext(OverlayStateContext)?.active ?? false;
}

/** Registers a back handler with the front overlay; returns its removal. */
export type BackHandlerRegistrar = (handler: () => void) => () => void;

/** The registrar of the front overlay entry (nothing elsewhere). */
export const OverlayBackHandlerContext = createContext<BackHandlerRegistrar | null>(null);

/** Registers `handler` as the front overlay's back handler while enabled. */
export function useOverlayBackHandler(enabled: boolean, handler: () => void): void {
  const registrar = useContext(OverlayBackHandlerContext);
  const latest = useRef(handler);
  latest.current = handler;
  useEffect(() => {
    if (!enabled || !registrar) return undefined;
    return registrar(() => latest.current());
  }, [enabled, registrar]);
}
