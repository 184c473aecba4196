import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { preferencesStorage } from '@/storage';
import type { StringStore } from '@/storage/stringStore';
import {
  WIDGET_LAYOUT_KEY, type WidgetLayout, type WidgetPosition, addWidget, moveWidget, normalizeWidgetLayout, placeWidget, removeWidget,
  toggleWidget,
} from './widgetLayout';

/** The sidebar layout with its operations; changes before the stored layout was read are ignored. */
export interface SidebarWidgets {
  readonly layout: WidgetLayout;
  readonly ready: boolean;
  place(id: string, position: WidgetPosition): void;
  add(id: string): void;
  remove(id: string): void;
  move(id: string, index: number): void;
  toggle(id: string): void;
}

/** The stored layout read from `storage`; text that is not JSON counts as no layout. */
export async function readWidgetLayout(storage: StringStore, ids: readonly string[], defaultIds: readonly string[]): Promise<WidgetLayout> {
  const text = await storage.get(WIDGET_LAYOUT_KEY);
  let stored: unknown = null;
  if (text !== null) {
    try {
      stored = JSON.parse(text);
    } catch {
      stored = null;
    }
  }
  return normalizeWidgetLayout(stored, ids, defaultIds);
}

/**
 * The home sidebar's layout: read once per mount, each change applied at once and written after the
 * previous write (writes are chained so the last change is the one stored).
 */
export function useSidebarWidgets(ids: readonly string[], defaultIds: readonly string[] = ids, storage: StringStore = preferencesStorage): SidebarWidgets {
  const [layout, setLayout] = useState<WidgetLayout>(() => normalizeWidgetLayout(null, ids, defaultIds));
  const [ready, setReady] = useState(false);
  const current = useRef(layout);
  const writes = useRef<Promise<unknown>>(Promise.resolve());
  const idsKey = ids.join('\u0000');
  const defaultsKey = defaultIds.join('\u0000');

  useEffect(() => {
    let mounted = true;
    setReady(false);
    readWidgetLayout(storage, ids, defaultIds).then(
      (stored) => {
        if (!mounted) return;
        current.current = stored;
        setLayout(stored);
        setReady(true);
      },
      () => mounted && setReady(true),
    );
    return () => {
      mounted = false;
    };
    // The id lists are compared by content, through their keys.
  }, [storage, idsKey, defaultsKey]);

  const change = useCallback((apply: (layout: WidgetLayout) => WidgetLayout) => {
    if (!ready) return;
    const next = apply(current.current);
    if (next === current.current) return;
    current.current = next;
    setLayout(next);
    const text = JSON.stringify(next);
    writes.current = writes.current.then(() => storage.set(WIDGET_LAYOUT_KEY, text)).catch(() => undefined);
  }, [ready, storage]);

  return useMemo(() => ({
    layout,
    ready,
    place: (id, position) => change((value) => placeWidget(value, id, position)),
    add: (id) => change((value) => addWidget(value, id)),
    remove: (id) => change((value) => removeWidget(value, id)),
    move: (id, index) => change((value) => moveWidget(value, id, index)),
    toggle: (id) => change((value) => toggleWidget(value, id)),
  }), [layout, ready, change]);
}
