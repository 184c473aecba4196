import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore, type ReactNode } from 'react';
import { preferencesStorage } from '@/storage/stores';
import type { StringStore } from '@/storage/stringStore';
import { coachmarkDefinition } from './coachmarkDefinitions';
import { CoachmarkContext, type CoachmarkAnchor, type CoachmarkContextValue, type CoachmarkPreferences } from './CoachmarkContext';
import { COACHMARK_PREFERENCES_KEY, parseCoachmarkPreferences } from './coachmarkPreferences';
import { CoachmarkViewport } from './CoachmarkViewport';
import { coachmarkToursToSuppress } from './selectCoachmarkAnchors';

function subscribeLocation(listener: () => void): () => void {
  window.addEventListener('popstate', listener);
  return () => window.removeEventListener('popstate', listener);
}

/** Props of `CoachmarkProvider`. */
export interface CoachmarkProviderProps {
  children?: ReactNode;
  /** The current path; without it the window's location is followed. */
  route?: string;
  storage?: StringStore;
}

const EMPTY: CoachmarkPreferences = { completed: [], suppressed: [] };
const addAll = (list: string[], tours: readonly string[]) => [...list, ...tours.filter((tour) => !list.includes(tour))];

/** Collects coach-mark targets, decides which tour runs, and remembers completed and suppressed tours. */
export function CoachmarkProvider({ children, route: givenRoute, storage = preferencesStorage }: CoachmarkProviderProps) {
  const locationPath = useSyncExternalStore(subscribeLocation, () => window.location.pathname, () => '/');
  const route = givenRoute ?? locationPath;
  const [anchors, setAnchors] = useState<CoachmarkAnchor[]>([]);
  const [ready, setReady] = useState(false);
  const [preferences, setPreferences] = useState<CoachmarkPreferences>(EMPTY);
  const [paused, setPaused] = useState<ReadonlySet<string>>(new Set());
  const [progress, setProgress] = useState<ReadonlyMap<string, number>>(new Map());
  const current = useRef<CoachmarkPreferences>(EMPTY);
  const writes = useRef<Promise<unknown>>(Promise.resolve());
  const presented = useRef(new Map<string, CoachmarkAnchor>());
  const anchorsRef = useRef(anchors);
  anchorsRef.current = anchors;

  useEffect(() => {
    let alive = true;
    storage.get(COACHMARK_PREFERENCES_KEY).then((value) => {
      if (!alive) return;
      const parsed = parseCoachmarkPreferences(value);
      current.current = parsed;
      setPreferences(parsed);
      setReady(true);
    }).catch(() => undefined); // unreadable or invalid: no guides in this page
    return () => { alive = false; };
  }, [storage]);

  const write = useCallback((change: (preferences: CoachmarkPreferences) => CoachmarkPreferences): Promise<void> => {
    const next = writes.current.then(async () => {
      const updated = change(current.current);
      await storage.set(COACHMARK_PREFERENCES_KEY, JSON.stringify(updated));
      current.current = updated;
      setPreferences(updated);
      setReady(true);
    });
    writes.current = next.catch(() => undefined);
    return next;
  }, [storage]);

  const register = useCallback((anchor: CoachmarkAnchor) => {
    setAnchors((previous) => [...previous.filter((other) => other.key !== anchor.key), anchor]);
    return () => setAnchors((previous) => previous.filter((other) => other !== anchor));
  }, []);

  const pauseTours = useCallback((tours: readonly string[], on: boolean) => {
    setPaused((previous) => {
      const next = new Set(previous);
      for (const tour of tours) if (on) next.add(tour); else next.delete(tour);
      return next;
    });
  }, []);

  const advance = useCallback(async (anchor: CoachmarkAnchor, visibleCount: number) => {
    const definition = coachmarkDefinition(anchor.id);
    if (!definition) return;
    if (visibleCount > 1) {
      setProgress((previous) => new Map(previous).set(definition.tour, definition.order + 1));
      return;
    }
    await write((stored) => ({ ...stored, completed: addAll(stored.completed, [definition.tour]) }));
  }, [write]);

  const suppress = useCallback(async (anchor: CoachmarkAnchor) => {
    const tours = coachmarkToursToSuppress(anchor, anchorsRef.current);
    pauseTours(tours, true);
    try {
      await write((stored) => ({ ...stored, suppressed: addAll(stored.suppressed, tours) }));
    } finally {
      pauseTours(tours, false);
    }
  }, [write, pauseTours]);

  const pause = useCallback((anchor: CoachmarkAnchor) => {
    const tour = coachmarkDefinition(anchor.id)?.tour;
    if (tour) pauseTours([tour], true);
  }, [pauseTours]);

  const setAllOff = useCallback(async (off: boolean) => {
    await write((stored) => {
      const { off: _was, ...rest } = stored;
      return off ? { ...rest, off: true } : rest;
    });
  }, [write]);

  const present = useCallback((layer: string, anchor: CoachmarkAnchor | null) => {
    if (anchor) presented.current.set(layer, anchor);
    else presented.current.delete(layer);
  }, []);

  const dismissPresented = useCallback((layer: string) => {
    const anchor = presented.current.get(layer);
    if (!anchor) return false;
    presented.current.delete(layer);
    pause(anchor);
    return true;
  }, [pause]);

  const viewport = useCallback((layer: string, enabled: boolean) => <CoachmarkViewport layer={layer} enabled={enabled} />, []);

  const value = useMemo<CoachmarkContextValue>(() => ({
    anchors, route, ready, preferences, paused, progress, register, advance, suppress, pause, setAllOff, present, dismissPresented, viewport,
  }), [anchors, route, ready, preferences, paused, progress, register, advance, suppress, pause, setAllOff, present, dismissPresented, viewport]);

  return <CoachmarkContext.Provider value={value}>{children}</CoachmarkContext.Provider>;
}
