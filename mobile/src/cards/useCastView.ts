import { useCallback, useMemo, useState } from 'react';
import { CAST_KEYS, type Card, type CastEdge, castEdges } from '@/formats';

/** The cast view's filter and selection over its cards. */
export interface CastView {
  query: string;
  role: string | undefined;
  roles: string[];
  selected: string | undefined;
  matched: Card[];
  filtered: boolean;
  matchedIds: ReadonlySet<string> | undefined;
  edges: CastEdge[];
  setQuery(query: string): void;
  setRole(role: string | undefined): void;
  select(id: string | undefined): void;
}

/** The distinct trimmed roles of the cards, in card order. */
export function castRoles(cards: readonly Card[]): string[] {
  return [...new Set(cards.map((card) => (card.values.get(CAST_KEYS.role) ?? '').trim()).filter((role) => role !== ''))];
}

/** Cards whose role equals the filter (when set) and whose name contains the query, in lower case. */
export function castMatches(cards: readonly Card[], role: string | undefined, query: string): Card[] {
  const needle = query.trim().toLowerCase();
  return cards.filter(
    (card) =>
      (role === undefined || (card.values.get(CAST_KEYS.role) ?? '').trim().toLowerCase() === role.toLowerCase()) &&
      card.name.toLowerCase().includes(needle),
  );
}

/** Filter and selection state of a cast view; changing the filter clears the selection. */
export function useCastView(cards: readonly Card[]): CastView {
  const [query, setQueryState] = useState('');
  const [role, setRoleState] = useState<string>();
  const [chosen, setChosen] = useState<string>();
  const roles = useMemo(() => castRoles(cards), [cards]);
  const matched = useMemo(() => castMatches(cards, role, query), [cards, role, query]);
  const filtered = role !== undefined || query.trim() !== '';
  const matchedIds = useMemo(() => (filtered ? new Set(matched.map((card) => card.id)) : undefined), [filtered, matched]);
  const edges = useMemo(() => castEdges(cards), [cards]);
  // A selected card that disappears is no longer selected.
  const selected = chosen !== undefined && cards.some((card) => card.id === chosen) ? chosen : undefined;
  const setQuery = useCallback((next: string) => {
    setQueryState(next);
    setChosen(undefined);
  }, []);
  const setRole = useCallback((next: string | undefined) => {
    setRoleState(next);
    setChosen(undefined);
  }, []);
  const select = useCallback((id: string | undefined) => setChosen((current) => (current === id ? undefined : id)), []);
  return { query, role, roles, selected, matched, filtered, matchedIds, edges, setQuery, setRole, select };
}
