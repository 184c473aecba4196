import { describe, expect, it, vi } from 'vitest';
import type { StringStore } from '@/storage/stringStore';
import { analyticsScreen, safeAnalyticsEvent } from './analyticsEvents';
import { AnalyticsService, type AnalyticsTransport } from './AnalyticsService';

function memoryStore(initial: Record<string, string> = {}): StringStore & { items: Record<string, string>; failing: boolean } {
  const store = {
    items: { ...initial },
    failing: false,
    async get(key: string) {
      if (store.failing) throw new Error('storage down');
      return store.items[key] ?? null;
    },
    async set(key: string, value: string) {
      if (store.failing) throw new Error('storage down');
      store.items[key] = value;
    },
    async remove(key: string) {
      delete store.items[key];
    },
  };
  return store;
}

function fakeTransport() {
  const log: string[] = [];
  const sent: { name: string; params: Record<string, string>; userId?: string }[] = [];
  const transport: AnalyticsTransport = {
    setEnabled: (enabled) => void log.push(enabled ? 'enable' : 'disable'),
    reset: () => void log.push('reset'),
    send: (name, params, userId) => void sent.push({ name, params, userId }),
  };
  return { transport, log, sent };
}

async function makeService(stored?: string, available = true) {
  const storage = memoryStore(stored ? { 'analytics.consent.v1': stored } : {});
  const { transport, log, sent } = fakeTransport();
  const service = new AnalyticsService({ storage, transport, available, userId: async () => 'user-hash' });
  await service.initialize();
  return { service, storage, log, sent };
}

describe('analytics allow-list', () => {
  it.each([
    ['screen_view', { screen_name: 'library' }, { name: 'screen_view', params: { screen_name: 'library' } }],
    ['screen_view', { screen_name: 'settings' }, { name: 'screen_view', params: {} }],
    ['screen_view', { screen_name: 'home', title: 'My secret novel' }, { name: 'screen_view', params: { screen_name: 'home' } }],
    ['sync_connected', { provider: 'icloud' }, { name: 'sync_connected', params: { provider: 'icloud' } }],
    ['sync_connected', { provider: 'dropbox' }, { name: 'sync_connected', params: {} }],
    ['book_created', { screen_name: 'home' }, { name: 'book_created', params: {} }],
    ['document_opened', {}, undefined],
    ['toString', {}, undefined],
  ])('%s with %j', (name, params, expected) => {
    expect(safeAnalyticsEvent(name, params)).toEqual(expected);
  });

  it.each([
    ['/onboarding/provider', 'onboarding'], ['/note/7/edit', 'editor'], ['/note/7', 'reader'], ['/book/3', 'book'],
    ['/write', 'new_writing'], ['/library?x=1', 'library'], ['/library/extra', 'other'], ['/search', 'search'],
    ['/my/settings', 'my'], ['/', 'home'], ['/home', 'home'], ['/share/abc', 'other'],
  ])('%s is the screen %s', (path, screen) => {
    expect(analyticsScreen(path)).toBe(screen);
  });
});

describe('AnalyticsService consent', () => {
  it.each([
    ['granted', 'granted', ['enable']],
    ['denied', 'denied', ['disable']],
    ['garbage', 'unknown', ['disable']],
    [undefined, 'unknown', ['disable']],
  ])('starts from the stored value %s', async (stored, consent, log) => {
    const started = await makeService(stored);
    expect(started.service.getSnapshot()).toEqual({ consent, ready: true, available: true, busy: false, failed: false });
    expect(started.log).toEqual(log);
  });

  it('never touches the transport when unavailable, and ends in denied when storage fails', async () => {
    const unavailable = await makeService('granted', false);
    expect(unavailable.log).toEqual([]);
    const storage = memoryStore();
    storage.failing = true;
    const { transport, log } = fakeTransport();
    const broken = new AnalyticsService({ storage, transport, available: true, userId: async () => undefined });
    await broken.initialize();
    expect(broken.getSnapshot()).toMatchObject({ consent: 'denied', ready: true, failed: true });
    expect(log).toEqual(['disable']);
  });

  it('granting enables and stores; declining resets the transport', async () => {
    const { service, storage, log } = await makeService();
    const seen: string[] = [];
    service.subscribe((snapshot) => seen.push(`${snapshot.consent}/${snapshot.busy}`));
    await service.setConsent('granted');
    await service.setConsent('denied');
    expect(storage.items['analytics.consent.v1']).toBe('denied');
    expect(log).toEqual(['disable', 'disable', 'enable', 'disable', 'reset']);
    expect(seen).toEqual(['granted/true', 'granted/false', 'denied/true', 'denied/false']);
  });

  it('lets only the newer of two quick changes do its work', async () => {
    const { service, storage, log } = await makeService();
    log.length = 0;
    const first = service.setConsent('granted');
    const second = service.setConsent('denied');
    await Promise.all([first, second]);
    expect(log).toEqual(['disable', 'reset']);
    expect(storage.items['analytics.consent.v1']).toBe('denied');
    expect(service.getSnapshot()).toMatchObject({ consent: 'denied', busy: false, failed: false });
  });

  it('a failed change leaves the transport off and denied stored when possible', async () => {
    const { service, storage, log } = await makeService();
    storage.failing = true;
    log.length = 0;
    await service.setConsent('granted');
    expect(service.getSnapshot()).toMatchObject({ consent: 'denied', busy: false, failed: true });
    expect(log).toEqual(['disable', 'disable']);
  });
});

describe('AnalyticsService tracking', () => {
  it('sends allowed events with the user id only while granted', async () => {
    const { service, sent } = await makeService('granted');
    await service.track('screen_view', { screen_name: 'settings' });
    await service.track('unlisted_event');
    await service.track('writing_saved', {}, true);
    await service.track('writing_saved', {}, true);
    expect(sent).toEqual([
      { name: 'screen_view', params: {}, userId: 'user-hash' },
      { name: 'writing_saved', params: {}, userId: 'user-hash' },
    ]);
    const denied = await makeService('denied');
    await denied.service.track('book_created');
    expect(denied.sent).toEqual([]);
  });

  it('skips a send queued before a consent change', async () => {
    const { service, sent } = await makeService('granted');
    const queued = service.track('book_created');
    const change = service.setConsent('granted');
    await Promise.all([queued, change]);
    expect(sent).toEqual([]);
    await service.track('book_created');
    expect(sent).toHaveLength(1);
  });

  it('drops events while 32 wait to be sent', async () => {
    const storage = memoryStore({ 'analytics.consent.v1': 'granted' });
    const { transport, sent } = fakeTransport();
    let releaseUserId!: () => void;
    const gate = new Promise<void>((resolve) => { releaseUserId = resolve; });
    const service = new AnalyticsService({ storage, transport, available: true, userId: vi.fn(async () => { await gate; return undefined; }) });
    await service.initialize();
    const sends = Array.from({ length: 40 }, () => service.track('book_created'));
    releaseUserId();
    await Promise.all(sends);
    expect(sent).toHaveLength(32);
    await service.track('book_created');
    expect(sent).toHaveLength(33);
  });
});
