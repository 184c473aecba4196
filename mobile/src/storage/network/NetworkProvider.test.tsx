// @vitest-environment happy-dom
import { onlineManager } from '@tanstack/react-query';
import { act, Component, type ReactNode } from 'react';
import { createRoot } from 'react-dom/client';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { LifecycleProvider } from '@/lifecycle/Lifecycle';
import { NetworkProvider, useNetwork, type NetworkState } from './NetworkProvider';
import type { NetworkInformationService } from './networkService';
import type { NetworkReading } from './networkSnapshot';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

function fakeService() {
  let listener: ((reading: NetworkReading) => void) | undefined;
  const service: NetworkInformationService = {
    subscribe(next) {
      listener = next;
      return () => { listener = undefined; };
    },
    refresh: vi.fn(async () => ({ isConnected: true, isInternetReachable: true, connectionType: 'wifi' })),
  };
  return { service, emit: (reading: NetworkReading) => listener?.(reading) };
}

afterEach(() => { document.body.innerHTML = ''; });

describe('NetworkProvider', () => {
  it('reduces readings, mirrors the online flag and refreshes on demand', async () => {
    const { service, emit } = fakeService();
    let seen: NetworkState | undefined;
    const Probe = () => { seen = useNetwork(); return null; };
    const root = createRoot(document.body.appendChild(document.createElement('div')));
    await act(async () => root.render(<LifecycleProvider><NetworkProvider service={service}><Probe /></NetworkProvider></LifecycleProvider>));
    expect(seen?.status).toBe('unknown');
    await act(async () => emit({ isConnected: false, isInternetReachable: false, connectionType: 'none' }));
    expect(seen?.status).toBe('offline');
    expect(onlineManager.isOnline()).toBe(false);
    await act(async () => seen?.refresh());
    expect(seen).toMatchObject({ status: 'online', recoveryId: 1 });
    expect(onlineManager.isOnline()).toBe(true);
    await act(async () => root.unmount());
  });

  it.each([
    ['the window regains focus', ['blur', 'focus']],
    ['the page becomes visible again', ['visibilitychange:hidden', 'visibilitychange:visible']],
  ])('asks for a fresh reading when %s, never on the first mount', async (_name, events) => {
    const { service } = fakeService();
    const root = createRoot(document.body.appendChild(document.createElement('div')));
    await act(async () => root.render(<LifecycleProvider><NetworkProvider service={service}><span /></NetworkProvider></LifecycleProvider>));
    expect(service.refresh).not.toHaveBeenCalled();
    for (const event of events) {
      await act(async () => {
        const [type, visibility] = event.split(':');
        if (visibility === undefined) {
          window.dispatchEvent(new Event(type));
          return;
        }
        vi.spyOn(document, 'visibilityState', 'get').mockReturnValue(visibility as DocumentVisibilityState);
        document.dispatchEvent(new Event(type));
      });
    }
    expect(service.refresh).toHaveBeenCalledTimes(1);
    await act(async () => root.unmount());
    vi.restoreAllMocks();
  });

  it('refuses use outside the provider', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const Probe = () => { useNetwork(); return null; };
    const root = createRoot(document.body.appendChild(document.createElement('div')));
    let failure: unknown;
    class Catch extends Component<{ children: ReactNode }, { failed: boolean }> {
      override state = { failed: false };
      static getDerivedStateFromError() { return { failed: true }; }
      override componentDidCatch(error: unknown) { failure = error; }
      override render() { return this.state.failed ? null : this.props.children; }
    }
    await act(async () => root.render(<Catch><Probe /></Catch>));
    expect(String(failure)).toContain('useNetwork must be used inside NetworkProvider');
    await act(async () => root.unmount());
    vi.restoreAllMocks();
  });
});
