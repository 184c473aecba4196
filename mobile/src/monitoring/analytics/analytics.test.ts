// @vitest-environment happy-dom
// Page-level analytics over the real device identity and stores. Each test loads fresh modules: the page
// initialises analytics (and completes a reset) once. Loading them takes seconds on a busy machine.
import { beforeEach, describe, expect, it, vi } from 'vitest';

vi.setConfig({ testTimeout: 60_000 });

beforeEach(() => {
  vi.resetModules();
  vi.doUnmock('@/database');
  localStorage.clear();
  sessionStorage.clear();
});

async function loadPage() {
  const identity = await import('@/identity');
  const storage = await import('@/storage');
  const analytics = await import('./analytics');
  return { identity, storage, analytics };
}

/** Holds the local database's library reset (for the modules loaded next) until the test lets it finish or fail. */
function heldReset() {
  let finish: (error?: Error) => void = () => undefined;
  const done = new Promise<void>((resolve, reject) => {
    finish = (error) => (error ? reject(error) : resolve());
  });
  vi.doMock('@/database', async (original) => ({ ...(await original<typeof import('@/database')>()), resetLocalLibraryData: () => done }));
  return { finish };
}

const tick = () => new Promise((resolve) => setTimeout(resolve, 20));

describe('initializeAnalytics', () => {
  it('waits for a pending device reset before it reads the consent', async () => {
    const reset = heldReset();
    const { storage, analytics } = await loadPage();
    await storage.setDeviceResetPending(true);
    // Written before the reset: the reset erases it, so the service must not see "granted".
    await storage.preferencesStorage.set('analytics.consent.v1', 'granted');

    const initialized = analytics.initializeAnalytics();
    await tick();
    expect(analytics.analyticsSnapshot()).toMatchObject({ ready: false, consent: 'unknown' });

    reset.finish();
    await initialized;
    expect(await storage.isDeviceResetPending()).toBe(false);
    expect(analytics.analyticsSnapshot()).toMatchObject({ ready: true, consent: 'unknown' });
  });

  it('stays off for the page when the pending reset fails', async () => {
    const reset = heldReset();
    const { storage, analytics } = await loadPage();
    await storage.setDeviceResetPending(true);
    const initialized = analytics.initializeAnalytics();
    reset.finish(new Error('disk I/O error'));
    await initialized;
    expect(analytics.analyticsSnapshot()).toMatchObject({ ready: false });
    expect(await storage.isDeviceResetPending()).toBe(true);
  });
});

describe('the analytics user id', () => {
  const session = (id: string) => ({
    data: {
      identity: { id, status: 'active', displayUid: '12345678' },
      session: { accessToken: `access-${id}`, refreshToken: `refresh-${id}`, expiresAt: '2099-01-01T00:00:00.000Z' },
    },
  });

  it('is the hash of the stored identity, whose session wins over a stale remembered identity', async () => {
    const { identity, storage, analytics } = await loadPage();
    expect(await analytics.storedIdentityUserId()).toBeUndefined();
    await identity.saveSession(session('library-b'));
    // A remembered identity left behind by an earlier library (its update may fail silently).
    await storage.preferencesStorage.set('identity.current', JSON.stringify(session('library-a').data.identity));
    const expected = await storage.sha256Hex('tavrin.analytics.user.v1:library-b');
    expect(await analytics.storedIdentityUserId()).toBe(expected);
    expect(await analytics.analyticsUserId('library-b')).toBe(expected);
  });
});
