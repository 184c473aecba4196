// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { setDatabaseUpgradeProgress, setDatabaseUpgrading } from '@/database/databaseUpgrade';
import { baseI18nInitialization, i18n } from '@/i18n/i18n';
import type { StringStore } from '@/storage/stringStore';
import { useTestRoot } from '@/testing/reactRoot';
import { ThemeProvider } from '@/theme/ThemeProvider';
import { AppSetup } from './AppSetup';

// Opening the database is the one step held here: the test decides when it ends and whether the file
// is being upgraded meanwhile, as the database module reports it.
const database = vi.hoisted(() => ({ finish: (): void => undefined }));
vi.mock('@/database', async (original) => ({
  ...(await original<typeof import('@/database')>()),
  getSyncDatabase: () => new Promise<void>((resolve) => { database.finish = resolve; }),
}));
vi.mock('@/identity', () => ({ restoreMobileIdentitySession: async () => undefined }));
vi.mock('./initializeI18n', () => ({ initializeI18n: async () => undefined }));

const storage: StringStore = { get: async () => null, set: async () => undefined, remove: async () => undefined };

beforeAll(async () => {
  await baseI18nInitialization;
  await i18n.changeLanguage('en');
});
beforeEach(() => vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] }));
afterEach(() => {
  setDatabaseUpgrading(false);
  vi.useRealTimers();
});
const view = useTestRoot();

const advance = (ms: number) => act(async () => { await vi.advanceTimersByTimeAsync(ms); });
const progress = () => view.host.querySelector('[role="progressbar"]')?.getAttribute('aria-label');
const shown = () => view.host.querySelector('[data-testid="upgrade-progress"]')?.textContent;
const failure = () => view.host.querySelector('.startup-failure')?.getAttribute('data-error');
const ready = () => view.host.querySelector('[data-testid="ready"]') !== null;

async function start(): Promise<void> {
  await act(async () => view.root.render(
    <ThemeProvider storage={storage} loadFont={async () => undefined}><AppSetup><p data-testid="ready" /></AppSetup></ThemeProvider>,
  ));
  await advance(0);
}

describe('start-up while the library is upgraded', () => {
  it('says so, waits far past 8 s without failing, and starts once the upgrade is done', async () => {
    await start();
    expect(progress()).toBe('Starting Tavrin');
    await act(async () => setDatabaseUpgrading(true));
    expect(progress()).toBe('Upgrading your library. This can take a minute; keep Tavrin open.');
    expect(shown()).toBe('Upgrading your library. This can take a minute; keep Tavrin open.');
    // Each step it reaches is shown in words, not only to assistive technology.
    await act(async () => setDatabaseUpgradeProgress(2, 7));
    expect(shown()).toBe('Upgrading your library: step 3 of 7. Keep Tavrin open.');
    await advance(60_000);
    expect(failure()).toBeUndefined();
    expect(progress()).toBe('Upgrading your library. This can take a minute; keep Tavrin open.');

    await act(async () => setDatabaseUpgrading(false));
    await act(async () => database.finish());
    await advance(10);
    expect(ready()).toBe(true);
  });

  it('still fails a database step that hangs without an upgrade', async () => {
    await start();
    await advance(8100);
    expect(failure()).toBe('local database initialization timed out');
    expect(ready()).toBe(false);
  });
});
