// Test fixture: devices of the identity client talking to one real backend stand-in per test file.
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, beforeEach, vi } from 'vitest';
import { startBackendStandIn, type BackendStandIn } from '@/testing/backendStandIn';
import { memoryStore, openTestDatabase, testEnvironment, type TestDevice } from './identityTestKit';
import type { MobileIdentityClient, MobileIdentityEnvironment } from './mobileIdentityClient';

/** The running stand-in and a maker of fresh devices, each registered with the API client as its page would. */
export interface StandInDevices {
  backend(): BackendStandIn;
  newDevice(overrides?: Partial<MobileIdentityEnvironment>): MobileIdentityClient;
  /** Makes `page` the one whose session the API client sends (as if its window were the one calling). */
  use(page: MobileIdentityClient): void;
  /** Another page over the stores of `page`'s device: a second window, or the same one after a restart. */
  windowOf(page: MobileIdentityClient): MobileIdentityClient;
  /** The stores of `page`'s device, for a test to look inside or damage. */
  storesOf(page: MobileIdentityClient): TestDevice;
  /** A session answer of a new library, made by the stand-in for a device of its own. */
  otherLibrarySession(): Promise<unknown>;
}

/** Starts the stand-in for the calling file (the API client loads after it, fixing its address). */
export function useStandInDevices(): StandInDevices {
  let backend: BackendStandIn;
  let api: typeof import('@/api');
  let Client: typeof MobileIdentityClient;
  let directory: string;
  // Every test talks to a real server; under load a flow takes a few seconds.
  vi.setConfig({ testTimeout: 30_000 });
  beforeAll(async () => {
    backend = await startBackendStandIn();
    vi.stubEnv('EXPO_PUBLIC_API_URL', backend.url);
    api = await import('@/api');
    ({ MobileIdentityClient: Client } = await import('./mobileIdentityClient'));
    const { i18n, baseI18nInitialization } = await import('@/i18n');
    await baseI18nInitialization;
    await i18n.changeLanguage('en');
    api.setApiMessageLocalizer((key, params) => (i18n.exists(key) ? i18n.t(key, params) : undefined));
  }, 60_000);
  afterAll(async () => {
    vi.unstubAllEnvs();
    await backend?.stop();
  });
  beforeEach(() => {
    directory = mkdtempSync(join(tmpdir(), 'tavrin-stand-in-'));
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    vi.spyOn(console, 'info').mockImplementation(() => {});
  });
  const use = (page: MobileIdentityClient) => {
    api.setAccessTokenProvider(() => page.ensureMobileIdentitySession());
    api.setTokenRefreshHandler((token) => page.refreshDeviceSession(token));
  };
  const devices = new WeakMap<MobileIdentityClient, TestDevice>();
  const storesOf = (page: MobileIdentityClient) => {
    const device = devices.get(page);
    if (device === undefined) throw new Error('not a page of these devices');
    return device;
  };
  return {
    backend: () => backend,
    newDevice(overrides = {}) {
      const device = { preferences: memoryStore(), credentials: memoryStore(), persistent: memoryStore(), database: openTestDatabase(join(directory, `${createName()}.db`)) };
      const page = new Client(testEnvironment(device, overrides));
      devices.set(page, device);
      use(page);
      return page;
    },
    use,
    windowOf(page) {
      const device = storesOf(page);
      const other = new Client(testEnvironment(device));
      devices.set(other, device);
      return other;
    },
    storesOf,
    async otherLibrarySession() {
      const response = await fetch(`${backend.url}/api/v1/identity/bootstrap`, {
        method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ deviceId: crypto.randomUUID() }),
      });
      return response.json();
    },
  };
}

let devices = 0;
const createName = () => `device-${(devices += 1)}`;
