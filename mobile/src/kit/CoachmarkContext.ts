// The contexts between the coach-mark tour and what hosts its targets: screens, overlay entries and
// scroll views. They live in the kit, below the overlay whose entries host tour layers.
import { createContext, useContext, type ReactNode } from 'react';

/** The stored coach-mark choices under "guidance.coachmarks.v1". */
export interface CoachmarkPreferences {
  completed: string[];
  suppressed: string[];
  /** Every tour is turned off (from a tour's first step); the setting in My turns them on again. */
  off?: boolean;
}

/** A rectangle in window coordinates. */
export interface CoachmarkRect {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** One mounted coach-mark target. */
export interface CoachmarkAnchor {
  /** Unique per mounted target. */
  key: string;
  id: string;
  /** The path at the target's first render. */
  route: string;
  /** "screen", or the id of the overlay entry the target lies in. */
  layer: string;
  /** The target's radius plus its spotlight padding. */
  borderRadius: number;
  /** Reports the target's rectangle grown by the spotlight padding, or null when it has no size. */
  measure(callback: (rect: CoachmarkRect | null) => void): void;
  /** Asks the enclosing coach-mark scroll view to bring the target into view. */
  reveal(): void;
}

/** What the coach-mark provider offers. */
export interface CoachmarkContextValue {
  anchors: readonly CoachmarkAnchor[];
  route: string;
  ready: boolean;
  preferences: CoachmarkPreferences;
  paused: ReadonlySet<string>;
  progress: ReadonlyMap<string, number>;
  register(anchor: CoachmarkAnchor): () => void;
  advance(anchor: CoachmarkAnchor, visibleCount: number): Promise<void>;
  suppress(anchor: CoachmarkAnchor): Promise<void>;
  pause(anchor: CoachmarkAnchor): void;
  /** Turns every tour off, or on again; completed and suppressed tours stay as they are. */
  setAllOff(off: boolean): Promise<void>;
  present(layer: string, anchor: CoachmarkAnchor | null): void;
  /** True when a guide was shown on that layer and is now paused. */
  dismissPresented(layer: string): boolean;
  /** Draws an extra viewport for a dialog layer. */
  viewport(layer: string, enabled: boolean): ReactNode;
}

/** The coach-mark provider's value; empty without a provider. */
export const CoachmarkContext = createContext<CoachmarkContextValue | null>(null);

/** The layer targets register on: "screen", or an overlay entry's id. */
export const CoachmarkLayerContext = createContext<string>('screen');

/** The provider's value, or nothing without a provider. */
export function useCoachmarks(): CoachmarkContextValue | null {
  return useContext(CoachmarkContext);
}

/** Lets coach-mark targets ask the scroll view around them to bring them into view. */
export interface CoachmarkScrollRegistry {
  reveal(element: Element): void;
}

/** The nearest coach-mark scroll view. */
export const CoachmarkScrollContext = createContext<CoachmarkScrollRegistry | null>(null);
