// @vitest-environment happy-dom
import { act } from 'react';
import { QueryClient, QueryClientProvider, QueryObserver, useQuery, type QueryKey } from '@tanstack/react-query';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useTestRoot } from '@/testing/reactRoot';
import { PersistedQueryProvider } from './queryCache';
import { obsoleteRevisionQueries, useCancelInactiveQuery, usePruneInactiveRevisions } from '@/queries/queryHygiene';
import { releasableImageUris, watchQueryImageCleanup } from '@/queries/queryImageCleanup';

const view = useTestRoot();
let client: QueryClient;

beforeEach(() => {
  client = new QueryClient({ defaultOptions: { queries: { retry: false, gcTime: 120_000 } } });
});
afterEach(() => client.clear());

const keys = () => client.getQueryCache().getAll().map((query) => query.queryKey);
const settle = () => act(async () => { await new Promise((resolve) => setTimeout(resolve, 0)); });

describe('obsoleteRevisionQueries', () => {
  it('picks unobserved entries of older revisions of the same screen and provider only', () => {
    for (const key of [
      ['home', 'icloud', 1], ['home', 'icloud', 2, 'detail'], ['home', 'icloud', 3], ['home', 'icloud', 4],
      ['home', 'google-drive', 1], ['recent-writing', 'icloud', 1], ['home', 'icloud', '2'],
    ]) client.setQueryData(key, 'data');
    const unsubscribe = new QueryObserver(client, { queryKey: ['home', 'icloud', 1], enabled: false }).subscribe(() => undefined);
    const picked = obsoleteRevisionQueries(client.getQueryCache().getAll(), ['home', 'icloud', 3]).map((query) => query.queryKey);
    unsubscribe();
    expect(picked).toEqual([['home', 'icloud', 2, 'detail']]);
  });
});

function Home({ revision, prune = true }: { revision: number; prune?: boolean }) {
  const key = ['home', 'icloud', revision];
  useQuery({ queryKey: key, queryFn: () => `revision ${revision}` });
  if (prune) usePruneInactiveRevisions(key);
  return null;
}

describe('usePruneInactiveRevisions', () => {
  it('removes an older revision as soon as the last screen showing it moves on', async () => {
    await act(async () => view.root.render(<QueryClientProvider client={client}><Home revision={1} /><Home revision={1} prune={false} /></QueryClientProvider>));
    await settle();
    // The first screen moves to revision 2; the second (say the sidebar) still shows revision 1.
    await act(async () => view.root.render(<QueryClientProvider client={client}><Home revision={2} /><Home revision={1} prune={false} /></QueryClientProvider>));
    await settle();
    expect(keys()).toContainEqual(['home', 'icloud', 1]);
    await act(async () => view.root.render(<QueryClientProvider client={client}><Home revision={2} /><Home revision={2} prune={false} /></QueryClientProvider>));
    await settle();
    expect(keys()).toEqual([['home', 'icloud', 2]]);
  });

  it('leaves other providers and other screens to their own cache time', async () => {
    client.setQueryData(['home', 'google-drive', 1], 'other provider');
    client.setQueryData(['recent-writing', 'icloud', 1], 'other screen');
    await act(async () => view.root.render(<QueryClientProvider client={client}><Home revision={5} /></QueryClientProvider>));
    await settle();
    expect(keys()).toHaveLength(3);
  });
});

function Reader({ enabled, queryFn }: { enabled: boolean; queryFn: () => Promise<string> }) {
  const key = ['recent-writing', 'icloud', 1];
  useQuery({ queryKey: key, queryFn, enabled });
  useCancelInactiveQuery(enabled, key);
  return null;
}

describe('useCancelInactiveQuery', () => {
  const pending = () => new Promise<string>(() => undefined);
  const state = () => client.getQueryCache().find({ queryKey: ['recent-writing', 'icloud', 1] })!.state;

  it('cancels the running load when the screen goes inactive and keeps the previous data', async () => {
    client.setQueryData(['recent-writing', 'icloud', 1], 'previous');
    await act(async () => { void client.invalidateQueries(); });
    await act(async () => view.root.render(<QueryClientProvider client={client}><Reader enabled queryFn={pending} /></QueryClientProvider>));
    expect(state().fetchStatus).toBe('fetching');
    await act(async () => view.root.render(<QueryClientProvider client={client}><Reader enabled={false} queryFn={pending} /></QueryClientProvider>));
    await settle();
    expect(state()).toMatchObject({ fetchStatus: 'idle', data: 'previous' });
  });

  it('cancels when the screen goes away, but not while another active screen still waits for the same load', async () => {
    const queryFn = vi.fn(pending);
    const both = (first: boolean) => (
      <QueryClientProvider client={client}>
        {first ? <Reader enabled queryFn={queryFn} /> : null}
        <Reader enabled={false} queryFn={queryFn} />
      </QueryClientProvider>
    );
    await act(async () => view.root.render(both(true)));
    await settle();
    expect(state().fetchStatus).toBe('fetching');
    await act(async () => view.root.render(<QueryClientProvider client={client}><Reader enabled queryFn={queryFn} /><Reader enabled queryFn={queryFn} /></QueryClientProvider>));
    await act(async () => view.root.render(<QueryClientProvider client={client}><Reader enabled queryFn={queryFn} /><Reader enabled={false} queryFn={queryFn} /></QueryClientProvider>));
    await settle();
    expect(state().fetchStatus).toBe('fetching');
    await act(async () => view.root.render(<QueryClientProvider client={client}>{null}</QueryClientProvider>));
    await settle();
    expect(state().fetchStatus).toBe('idle');
    expect(queryFn).toHaveBeenCalledTimes(1);
  });
});

describe('query-cache image clean-up', () => {
  const entries: [QueryKey, unknown][] = [
    [['inline-attachment-images', 'icloud', true, 1, 'portrait', ['a', 'b']], ['blob:tavrin://localhost/1', null, 'data:image/png;base64,AA', { uri: 'blob:tavrin://localhost/2' }]],
    [['document-thumbnail', 'icloud', 'doc-1'], 'blob:tavrin://localhost/3'],
    [['document-thumbnail', 'icloud', 'doc-2'], 'data:image/jpeg;base64,AA'],
    [['writing-images', 'icloud'], ['blob:tavrin://localhost/4']],
  ];

  it('releases the object URLs of removed image entries and nothing else, past a failing release', () => {
    const released: string[] = [];
    const stop = watchQueryImageCleanup(client.getQueryCache(), (uri) => {
      released.push(uri);
      if (uri.endsWith('/1')) throw new Error('already revoked');
    });
    for (const [key, data] of entries) client.setQueryData(key, data);
    client.removeQueries();
    stop();
    expect(released).toEqual(['blob:tavrin://localhost/1', 'blob:tavrin://localhost/2', 'blob:tavrin://localhost/3']);
  });

  it('is installed by the persisted query provider', async () => {
    const revoke = vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => undefined);
    await act(async () => view.root.render(<PersistedQueryProvider client={client}>{null}</PersistedQueryProvider>));
    client.setQueryData(entries[1]![0], entries[1]![1]);
    client.removeQueries({ queryKey: ['document-thumbnail'] });
    expect(revoke).toHaveBeenCalledWith('blob:tavrin://localhost/3');
    revoke.mockRestore();
    expect(releasableImageUris({ queryKey: ['home'], state: { data: 'blob:x' } } as never)).toEqual([]);
  });
});
