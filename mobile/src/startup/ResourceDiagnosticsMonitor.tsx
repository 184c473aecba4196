import { useEffect } from 'react';
import { useQueryClient, type Query } from '@tanstack/react-query';
import { resourceDiagnostics, type ResourceDiagnostics } from '@/monitoring/resourceDiagnostics';

const GROUPS = ['home', 'reading', 'recent-writing', 'writing-ai-models'] as const;

/** Figures of one query group. */
export interface QueryGroupFigures {
  entries: number;
  observers: number;
  active: number;
  fetching: number;
}

/** Counts the queries by their first key element into the named groups and "other". */
export function queryCacheFigures(queries: readonly Pick<Query, 'queryKey' | 'getObserversCount' | 'isActive' | 'state'>[]): Record<string, QueryGroupFigures> {
  const figures: Record<string, QueryGroupFigures> = {};
  for (const group of [...GROUPS, 'other']) figures[group] = { entries: 0, observers: 0, active: 0, fetching: 0 };
  for (const query of queries) {
    const first = query.queryKey[0];
    const group = typeof first === 'string' && (GROUPS as readonly string[]).includes(first) ? first : 'other';
    const figure = figures[group];
    figure.entries += 1;
    figure.observers += query.getObserversCount();
    if (query.isActive()) figure.active += 1;
    if (query.state.fetchStatus === 'fetching') figure.fetching += 1;
  }
  return figures;
}

/** Reports the query cache's figures under "queries" at start and on every cache event but observer-result updates. */
export function ResourceDiagnosticsMonitor({ diagnostics = resourceDiagnostics }: { diagnostics?: ResourceDiagnostics }) {
  const client = useQueryClient();
  useEffect(() => {
    if (!diagnostics.enabled) return;
    const cache = client.getQueryCache();
    const report = () => diagnostics.report('queries', queryCacheFigures(cache.getAll()));
    report();
    return cache.subscribe((event) => {
      if (event.type !== 'observerResultsUpdated') report();
    });
  }, [client, diagnostics]);
  return null;
}
