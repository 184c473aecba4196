// @vitest-environment happy-dom
// The sync context as screens use it, over real stores (SQLite in Node) and the in-memory cloud.
import { StrictMode, act, type ReactNode } from 'react';
import { RouterProvider, createMemoryRouter, useLocation, useNavigate } from 'react-router';
import { beforeAll, describe, expect, it, vi } from 'vitest';
import { LocalContentProvider, SqliteContentStore } from '@/content';
import type { DatabaseHandle } from '@/database';
import { baseI18nInitialization, i18n } from '@/i18n';
import { ScreenFocusContext } from '@/monitoring/useScreenActivity';
import { LifecycleProvider } from '@/overlay';
import { NetworkProvider, preferencesStorage } from '@/storage';
import { useAutomaticSyncEnabled } from '@/startup/automaticSync';
import { ONBOARDING_COMPLETE_KEY } from '@/startup/LibraryEntryGate';
import { useTestRoot } from '@/testing/reactRoot';
import { SyncError } from '../errors';
import type { CloudSyncService } from '../registry/CloudSyncService';
import { MemoryCloud, MemoryCloudProvider } from '../fixtures/memoryCloud';
import { FAST_SYNC_SCHEDULE, fixtureSyncRuntime, localChangeFeed, openSyncLibrary, testNetwork } from '../fixtures/syncLibrary';
import { type LocalChangeFeed, SyncProvider, useSync } from './SyncProvider';
import type { SyncContextValue } from './syncContextTypes';
import { useConnectedBook } from './useConnectedBook';

beforeAll(async () => {
  await baseI18nInitialization;
  await i18n.changeLanguage('en');
});

const view = useTestRoot();

let latest: SyncContextValue;
function Probe() {
  latest = useSync();
  return null;
}

// Mounted the way the application mounts it: under StrictMode, whose effects start, stop and start again.
async function mount(service: CloudSyncService, changes: LocalChangeFeed, online = testNetwork(true), children = <Probe />) {
  await act(async () =>
    view.root.render(
      <StrictMode>
        <LifecycleProvider>
          <NetworkProvider service={online}>
            <SyncProvider service={service} runtime={fixtureSyncRuntime} localChanges={changes} schedule={FAST_SYNC_SCHEDULE}>
              {children}
            </SyncProvider>
          </NetworkProvider>
        </LifecycleProvider>
      </StrictMode>,
    ),
  );
  await act(async () => vi.waitFor(() => expect(latest.ready).toBe(true)));
}

async function trashExpiredDocument(content: SqliteContentStore, database: DatabaseHandle) {
  await content.saveBook({ id: 'b1', title: 'Book', createdAt: '2025-01-01T00:00:00.000Z', updatedAt: '2025-01-01T00:00:00.000Z' });
  await content.saveDocument({ id: 'd1', bookId: 'b1', title: 'Old', body: 'x', imageAttachmentIds: [], createdAt: '2025-01-01T00:00:00.000Z', updatedAt: '2025-01-01T00:00:00.000Z' });
  await content.deleteDocument('d1', '2025-01-02T00:00:00.000Z', 30);
  return async () => (await database.getAllAsync('SELECT id FROM documents')).length;
}

describe('a library that syncs nowhere', () => {
  it('is ready, expires its trash, counts local writes and answers downloads without downloading', async () => {
    const adapter = new MemoryCloudProvider(new MemoryCloud());
    const { service, content, database } = await openSyncLibrary(adapter, false);
    const documents = await trashExpiredDocument(content, database);
    const changes = localChangeFeed();
    await mount(service, changes);

    expect(latest).toMatchObject({
      ready: true, providerKind: 'icloud', providerName: 'Apple iCloud', connection: { kind: 'disconnected' }, status: { kind: 'idle' },
      availability: { available: false, reason: 'missing-configuration' },
    });
    expect(latest.providers.map((provider) => provider.kind)).toEqual(['icloud']);
    await vi.waitFor(async () => expect(await documents()).toBe(0));

    const before = latest.contentRevision;
    await act(async () => {
      changes.write();
      changes.write();
    });
    expect(latest.contentRevision).toBe(before + 2);
    expect(latest.remoteContentRevision).toBe(0);

    adapter.calls.length = 0;
    await expect(latest.downloadAttachments(['a'.repeat(64)])).resolves.toBe(0);
    expect(adapter.calls).toEqual([]);
    await expect(latest.syncNow()).rejects.toThrow('Connect Apple iCloud before recovering your library.');
    await expect(latest.connectForRecovery('icloud')).rejects.toThrow('The cloud provider is unavailable.');
    // The failed recovery left nothing busy.
    await expect(latest.downloadAttachments([])).resolves.toBe(0);
  });

  it('fails useSync outside the provider', async () => {
    const spy = vi.spyOn(console, 'error').mockImplementation(() => {});
    await expect(act(async () => view.root.render(<Probe />))).rejects.toThrow('useSync must be used inside SyncProvider');
    spy.mockRestore();
  });
});

describe('a connected library', () => {
  async function connected(online = testNetwork(true)) {
    const cloud = new MemoryCloud();
    const adapter = new MemoryCloudProvider(cloud);
    const parts = await openSyncLibrary(adapter, true);
    const changes = localChangeFeed();
    await mount(parts.service, changes, online);
    await act(async () => {
      await parts.backend.controller.connect();
    });
    return { ...parts, cloud, adapter, changes, online };
  }

  it('syncs a local write after its debounce, and raises both revisions for what sync changed', async () => {
    const { cloud, content, changes, adapter } = await connected();
    await content.saveBook({ id: 'b1', title: 'Local', createdAt: '2026-03-01T00:00:00.000Z', updatedAt: '2026-03-01T00:00:00.000Z' });
    await act(async () => changes.write());
    await act(async () => vi.waitFor(() => expect(cloud.current.has('b1')).toBe(true)));
    await act(async () => vi.waitFor(() => expect(latest.status).toMatchObject({ kind: 'idle', lastSyncedAt: expect.any(String) })));

    const other = new MemoryCloudProvider(cloud);
    await other.push({ ...cloud.current.get('b1')!.entity, entityId: 'b2', changeId: 'remote-1', deviceId: 'device-z' });
    const remoteBefore = latest.remoteContentRevision;
    adapter.calls.length = 0;
    await act(async () => {
      await latest.syncNow();
    });
    expect(latest.remoteContentRevision).toBeGreaterThan(remoteBefore);
  });

  it('joins a manual sync in flight and shows the library as refreshing meanwhile', async () => {
    const { adapter } = await connected();
    let release!: () => void;
    adapter.inject('pull', () => new Promise<void>((resolve) => { release = resolve; }));
    let first!: Promise<unknown>;
    let second!: Promise<unknown>;
    await act(async () => {
      first = latest.syncNow();
      second = latest.syncNow();
    });
    expect(second).toBe(first);
    expect(latest.refreshingLibrary).toBe(true);
    await act(async () => {
      await vi.waitFor(() => expect(release).toBeDefined());
      release();
      await first;
    });
    expect(latest.refreshingLibrary).toBe(false);
  });

  it('shows a failed automatic run as a retryable failure without changing the controller', async () => {
    const { content, changes, adapter, backend } = await connected();
    // Every pass fails, whichever trigger (the write or the foreground poll) starts it.
    for (let pass = 0; pass < 20; pass += 1) adapter.failNext('pull', new SyncError('object-too-large', 'Entity too large'));
    await content.saveBook({ id: 'b1', title: 'Local', createdAt: '2026-03-01T00:00:00.000Z', updatedAt: '2026-03-01T00:00:00.000Z' });
    await act(async () => changes.write());
    await act(async () => vi.waitFor(() => expect(latest.status).toEqual({ kind: 'failed', code: 'object-too-large', retryable: true, detail: expect.any(String) })));
    expect(backend.controller.getSnapshot().status).toMatchObject({ kind: 'failed', retryable: false });
  });

  it('disconnects while offline without syncing first', async () => {
    const online = testNetwork(true);
    const { adapter, backend } = await connected(online);
    await act(async () => online.set(false));
    await backend.controller.waitForIdle();
    adapter.calls.length = 0;
    await act(async () => {
      await latest.disconnect();
    });
    expect(adapter.calls.map((call) => call.operation)).not.toContain('pull');
    expect(latest.connection).toEqual({ kind: 'disconnected' });
  });

  it('runs no sync pass when the writer moves between screens', async () => {
    const cloud = new MemoryCloud();
    const adapter = new MemoryCloudProvider(cloud);
    const parts = await openSyncLibrary(adapter, true);
    await preferencesStorage.set(ONBOARDING_COMPLETE_KEY, 'true');
    // The application's wiring: the sync provider under the router, automatic sync read for the current path.
    function RoutedSync({ children }: { children: ReactNode }) {
      const { pathname } = useLocation();
      return (
        <SyncProvider service={parts.service} runtime={fixtureSyncRuntime} localChanges={localChangeFeed()} automaticSyncEnabled={useAutomaticSyncEnabled(pathname)} schedule={FAST_SYNC_SCHEDULE}>
          {children}
        </SyncProvider>
      );
    }
    let navigate!: (path: string) => void;
    function Screen() {
      latest = useSync();
      navigate = useNavigate();
      return null;
    }
    const router = createMemoryRouter([{ path: '*', element: <RoutedSync><Screen /></RoutedSync> }], { initialEntries: ['/library'] });
    await act(async () => view.root.render(
      <StrictMode><LifecycleProvider><NetworkProvider service={testNetwork(true)}><RouterProvider router={router} /></NetworkProvider></LifecycleProvider></StrictMode>,
    ));
    // The cloud is connected from the start: the poll's first pass runs, then the library rests.
    await act(async () => vi.waitFor(() => expect(latest.status).toMatchObject({ kind: 'idle', lastSyncedAt: expect.any(String) }), { timeout: 10_000 }));
    const rest = async () => {
      // Longer than the debounce of any reason the scheduler could have been handed, then the pass it started.
      await act(() => new Promise((resolve) => setTimeout(resolve, 60)));
      await parts.backend.controller.waitForIdle();
    };
    await rest();
    const passes = () => adapter.calls.filter((call) => call.operation === 'pull').length;
    const before = passes();
    expect(before).toBeGreaterThan(0);

    for (const path of ['/library/book/b1', '/write', '/search', '/library', '/trash', '/settings', '/library/book/b2', '/write/d1', '/personal', '/library']) {
      await act(async () => navigate(path));
      await rest();
    }
    expect(passes()).toBe(before);
    expect(router.state.location.pathname).toBe('/library');
  }, 30_000);

  it('refreshes a book the screen does not know yet when it gains focus, and downloads its cover', async () => {
    const cloud = new MemoryCloud();
    const adapter = new MemoryCloudProvider(cloud);
    const parts = await openSyncLibrary(adapter, true);
    // The cloud holds a covered book written elsewhere.
    const seeded = await openSyncLibrary(new MemoryCloudProvider(cloud), true);
    await seeded.backend.controller.connect();
    const cover = await seeded.content.saveAttachment(new Uint8Array([5, 6, 7]), 'image/png');
    await seeded.content.saveBook({ id: 'b9', title: 'Elsewhere', coverAttachmentId: cover.contentHash, createdAt: '2026-03-01T00:00:00.000Z', updatedAt: '2026-03-01T00:00:00.000Z' });
    await seeded.backend.controller.sync();
    await adapter.disconnect();

    const refreshView = vi.fn();
    let state: { loading: boolean; failed: boolean } = { loading: false, failed: false };
    function Book() {
      state = useConnectedBook('b9', refreshView, false, false);
      latest = useSync();
      return null;
    }
    const changes = localChangeFeed();
    await act(async () =>
      view.root.render(
        <LifecycleProvider>
          <NetworkProvider service={testNetwork(true)}>
            <LocalContentProvider getContentStore={async () => parts.content}>
              <SyncProvider service={parts.service} runtime={fixtureSyncRuntime} localChanges={changes} schedule={FAST_SYNC_SCHEDULE}>
                <ScreenFocusContext.Provider value={true}><Book /></ScreenFocusContext.Provider>
              </SyncProvider>
            </LocalContentProvider>
          </NetworkProvider>
        </LifecycleProvider>,
      ),
    );
    await act(async () => vi.waitFor(() => expect(latest.ready).toBe(true)));
    expect(refreshView).not.toHaveBeenCalled();
    expect(state.loading).toBe(false);

    await act(async () => {
      await parts.backend.controller.connect();
    });
    await act(async () => vi.waitFor(() => expect(refreshView).toHaveBeenCalled()));
    expect(state).toEqual({ loading: false, failed: false });
    expect(await parts.content.getBook('b9')).toMatchObject({ title: 'Elsewhere' });
    expect(await parts.content.hasAttachmentContent(cover.contentHash)).toBe(true);
  });
});
