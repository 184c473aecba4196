import { afterEach, describe, expect, it, vi } from 'vitest';
import { createSharedTabSession, type SyncStringStorage, type TabSessionChannel } from './tabSession';

/** A broadcast bus between fake tabs: like the browser's, a tab never hears its own posts. */
function createBus() {
  const members: { listener?: (event: MessageEvent) => void }[] = [];
  const posted: unknown[] = [];
  const join = (): TabSessionChannel => {
    const member: { listener?: (event: MessageEvent) => void } = {};
    members.push(member);
    return {
      postMessage(message) {
        posted.push(message);
        const copy = structuredClone(message);
        queueMicrotask(() => {
          for (const other of members) if (other !== member) other.listener?.({ data: copy } as MessageEvent);
        });
      },
      addEventListener(_type, listener) {
        member.listener = listener;
      },
    };
  };
  return { join, posted, inject: (data: unknown) => members.forEach((m) => m.listener?.({ data } as MessageEvent)) };
}

function memoryStorage(): SyncStringStorage & { items: Map<string, string> } {
  const items = new Map<string, string>();
  return {
    items,
    getItem: (key) => items.get(key) ?? null,
    setItem: (key, value) => void items.set(key, value),
    removeItem: (key) => void items.delete(key),
  };
}

const KEY = 'tavrin.credentials.identity.session';

function tab(bus: ReturnType<typeof createBus>) {
  const storage = memoryStorage();
  return { storage, session: createSharedTabSession(storage, bus.join()) };
}

afterEach(() => vi.useRealTimers());

describe('tab session', () => {
  it('gives a new tab the value of an open tab and keeps it', async () => {
    const bus = createBus();
    const first = tab(bus);
    await first.session.set(KEY, 'token');
    const second = tab(bus);
    const [a, b] = await Promise.all([second.session.get(KEY), second.session.get(KEY)]);
    expect([a, b]).toEqual(['token', 'token']);
    expect(second.storage.items.get(KEY)).toBe('token');
  });

  it('yields null after 250 ms when no other tab answers', async () => {
    vi.useFakeTimers();
    const bus = createBus();
    const lonely = tab(bus);
    let result: string | null | undefined;
    void lonely.session.get(KEY).then((value) => { result = value; });
    await vi.advanceTimersByTimeAsync(249);
    expect(result).toBeUndefined();
    await vi.advanceTimersByTimeAsync(1);
    expect(result).toBeNull();
  });

  it('spreads writes and sign-out to every tab and settles a waiting read', async () => {
    vi.useFakeTimers();
    const bus = createBus();
    const [one, two, three] = [tab(bus), tab(bus), tab(bus)];
    const waiting = two.session.get(KEY);
    await one.session.set(KEY, 'fresh');
    expect(await waiting).toBe('fresh');
    await vi.advanceTimersByTimeAsync(0);
    expect(three.storage.items.get(KEY)).toBe('fresh');
    await three.session.remove(KEY);
    await vi.advanceTimersByTimeAsync(0);
    expect([one.storage.items.has(KEY), two.storage.items.has(KEY)]).toEqual([false, false]);
  });

  it('ignores messages about keys outside the credential namespace and answers of other reads', async () => {
    const bus = createBus();
    const victim = tab(bus);
    bus.inject({ kind: 'set', key: 'tavrin.preferences.theme', value: 'x' });
    bus.inject({ kind: 'set', key: KEY, value: 42 });
    bus.inject({ kind: 'value', id: 'nobody-asked', key: KEY, value: 'forged' });
    expect(victim.storage.items.size).toBe(0);
    bus.posted.length = 0;
    bus.inject({ kind: 'read', id: '1', key: KEY });
    expect(bus.posted).toEqual([]);
  });
});
