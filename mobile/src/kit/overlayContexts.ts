// What the kit's controls learn from the overlay around them: whether they sit in a dialog, the
// dialog's unsaved-input guard, the keyboard-aware scroll view, and how to show a full-screen
// overlay. The overlay provides these; they live here, below it, so the kit never imports it.
import { createContext, type ComponentType, type ReactNode } from 'react';

/** True inside dialog bodies: buttons there default to the pill shape. */
export const DialogStyleContext = createContext(false);

/** What inputs inside an overlay see of its unsaved-input guard. */
export interface OverlayDraftContextValue {
  active: boolean;
  setInput(key: string, text: string): void;
  removeInput(key: string): void;
  /** Closes through the guard: asks first when there is unsaved input. */
  requestClose(action?: () => void): void;
}

/** The guard of the nearest overlay, or nothing outside overlays. */
export const OverlayDraftContext = createContext<OverlayDraftContextValue | null>(null);

/** Inputs report themselves while focused (null when they leave) to be kept in view. */
export interface KeyboardInputRegistry {
  report(input: Element | null): void;
}

/** The nearest keyboard-aware scroll view. */
export const KeyboardInputContext = createContext<KeyboardInputRegistry | null>(null);

/**
 * Shows its children as a full-screen overlay that cannot be dismissed, queued with the other
 * overlays; the overlay provider supplies it, and there is none outside a provider.
 */
export const FullScreenOverlayContext = createContext<ComponentType<{ children?: ReactNode }> | null>(null);
