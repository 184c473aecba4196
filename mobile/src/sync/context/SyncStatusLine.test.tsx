// @vitest-environment happy-dom
// The sync status where the writer looks, over real stores and the in-memory cloud.
import { act } from 'react';
import { I18nextProvider } from 'react-i18next';
import { beforeAll, describe, expect, it } from 'vitest';
import { baseI18nInitialization, i18n } from '@/i18n';
import { LifecycleProvider } from '@/overlay';
import { NetworkProvider } from '@/storage';
import { useTestRoot } from '@/testing/reactRoot';
import { SyncError } from '../errors';
import { MemoryCloud, MemoryCloudProvider } from '../fixtures/memoryCloud';
import { FAST_SYNC_SCHEDULE, fixtureSyncRuntime, localChangeFeed, openSyncLibrary, testNetwork } from '../fixtures/syncLibrary';
import { syncStatusMessage } from '../syncStatusMessage';
import type { SyncStatus } from '../syncStatus';
import { SyncProvider } from './SyncProvider';
import { SyncStatusLine } from './SyncStatusLine';

beforeAll(async () => {
  await baseI18nInitialization;
  await i18n.changeLanguage('en');
});
const view = useTestRoot();
const connected = { kind: 'connected' as const, accountId: 'a' };
const NOW = new Date(2026, 2, 2, 15, 30);

describe('syncStatusMessage', () => {
  it.each<[string, SyncStatus, string, string]>([
    ['syncing', { kind: 'syncing', pendingItems: 3 }, 'en', 'Syncing with Apple iCloud…'],
    ['offline', { kind: 'offline', pendingItems: 0 }, 'en', 'Offline. Your changes wait on this device.'],
    ['conflict copies', { kind: 'conflict', conflicts: 2 }, 'en', 'Some changes could not be merged. Please retry syncing.'],
    ['a full cloud', { kind: 'action-required', code: 'quota-exceeded', pendingItems: 4 }, 'en', 'Your Google Drive storage is full.'],
    ['corrupt data', { kind: 'action-required', code: 'corrupt-remote-data', pendingItems: 0 }, 'en', 'Check the Apple iCloud connection and permissions.'],
    ['an account mismatch', { kind: 'action-required', code: 'account-mismatch', pendingItems: 0 }, 'en',
      'This library is connected to another cloud provider or account. Reconnect the original cloud or replace it with a new library.'],
    ['a failure without its own text', { kind: 'failed', code: 'object-too-large', retryable: false }, 'en', 'Could not sync with Apple iCloud.'],
    ['a pass today', { kind: 'idle', lastSyncedAt: new Date(2026, 2, 2, 9, 5).toISOString() }, 'en', 'Synced with Apple iCloud · 9:05 AM'],
    ['a connection not synced yet', { kind: 'idle' }, 'en', 'Connected with Apple iCloud'],
    ['syncing, in Korean', { kind: 'syncing', pendingItems: 1 }, 'ko', 'Apple iCloud 동기화 중…'],
  ])('%s', async (_case, status, language, text) => {
    await i18n.changeLanguage(language);
    try {
      expect(syncStatusMessage({ connection: connected, status, providerName: 'Apple iCloud' }, NOW, i18n)?.text).toBe(text);
    } finally {
      await i18n.changeLanguage('en');
    }
  });

  it('says nothing for a library that syncs nowhere', () => {
    expect(syncStatusMessage({ connection: { kind: 'disconnected' }, status: { kind: 'idle' }, providerName: 'Apple iCloud' }, NOW, i18n)).toBeNull();
  });
});

describe('the sync status line', () => {
  it('follows a pass from syncing to synced, and shows the services\' text when the cloud refuses', async () => {
    const provider = new MemoryCloudProvider(new MemoryCloud());
    const library = await openSyncLibrary(provider);
    await act(async () => view.root.render(
      <I18nextProvider i18n={i18n}>
        <LifecycleProvider>
          <NetworkProvider service={testNetwork(true)}>
            <SyncProvider service={library.service} runtime={fixtureSyncRuntime} localChanges={localChangeFeed()} schedule={FAST_SYNC_SCHEDULE}>
              <SyncStatusLine />
            </SyncProvider>
          </NetworkProvider>
        </LifecycleProvider>
      </I18nextProvider>,
    ));
    const line = () => view.host.querySelector('[data-testid="sync-status"]');
    await act(async () => {
      await library.backend.controller.connect();
    });

    let release!: () => void;
    provider.inject('pull', () => new Promise<void>((resolve) => {
      release = resolve;
    }));
    let pass!: Promise<unknown>;
    await act(async () => {
      pass = library.backend.controller.sync();
      await new Promise((resolve) => setTimeout(resolve, 20));
    });
    expect(line()?.getAttribute('data-kind')).toBe('syncing');
    expect(line()?.textContent).toBe('Syncing with Apple iCloud…');

    await act(async () => {
      release();
      await pass;
    });
    expect(line()?.getAttribute('data-kind')).toBe('idle');
    expect(line()?.textContent).toMatch(/^Synced with Apple iCloud · /);

    provider.failNext('pull', new SyncError('corrupt-remote-data', 'Malformed change page'));
    await act(async () => {
      await library.backend.controller.sync();
    });
    expect(line()?.getAttribute('data-kind')).toBe('action-required');
    expect(line()?.textContent).toBe('Check the Apple iCloud connection and permissions.');
  });
});
