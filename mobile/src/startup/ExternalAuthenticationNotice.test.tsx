// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { beginExternalAuthentication, useExternalAuthenticationShownInPlace } from '@/identity';
import { TavrinLoading } from '@/kit';
import { beginGlobalLoading, OverlayProvider } from '@/overlay';
import { useTestRoot } from '@/testing/reactRoot';
import { GlobalLoadingHost } from './AppProviders';
import { ExternalAuthenticationNotice } from './ExternalAuthenticationNotice';

const view = useTestRoot();
const cleanups: (() => void)[] = [];
afterEach(() => cleanups.splice(0).forEach((cleanup) => cleanup()));

const notice = () => view.host.querySelector('[data-testid="external-authentication-notice"]');

describe('external authentication', () => {
  it('holds one browser sign-in at a time; a stale end leaves the next one in place', () => {
    const endFirst = beginExternalAuthentication(() => undefined);
    expect(() => beginExternalAuthentication(() => undefined)).toThrow('authentication_in_progress');
    endFirst();
    const endSecond = beginExternalAuthentication(() => undefined);
    cleanups.push(endSecond);
    endFirst();
    expect(() => beginExternalAuthentication(() => undefined)).toThrow('authentication_in_progress');
  });

  it.each([
    ['the global loading host', <GlobalLoadingHost key="host" />],
    ['a screen\'s own loading overlay in the queue', <OverlayProvider key="screen"><TavrinLoading presentation="overlay" /></OverlayProvider>],
  ])('shows the waiting card while a sign-in runs, cancels it from the card, and hides %s meanwhile', async (_name, loading) => {
    vi.useFakeTimers();
    cleanups.push(() => vi.useRealTimers(), beginGlobalLoading());
    await act(async () => view.root.render(<><ExternalAuthenticationNotice />{loading}</>));
    await act(async () => vi.advanceTimersByTime(1000));
    expect(notice()).toBeNull();
    const overlay = () => view.host.querySelector('[role="progressbar"]');
    expect(overlay()).not.toBeNull();

    const cancel = vi.fn();
    let end = () => undefined as void;
    await act(async () => {
      end = beginExternalAuthentication(cancel);
    });
    expect(notice()?.querySelector('[aria-live="polite"]')).not.toBeNull();
    expect(overlay()).toBeNull();
    await act(async () => notice()?.querySelector('button')?.click());
    expect(cancel).toHaveBeenCalledOnce();

    await act(async () => end());
    await act(async () => vi.advanceTimersByTime(1000));
    expect(notice()).toBeNull();
    expect(overlay()).not.toBeNull();
  });

  it('leaves the waiting text to a screen that shows it itself, and comes back when that screen goes', async () => {
    function Sheet() {
      useExternalAuthenticationShownInPlace(true);
      return <p>waiting here</p>;
    }
    cleanups.push(beginExternalAuthentication(() => undefined));
    await act(async () => view.root.render(<><ExternalAuthenticationNotice /><Sheet /></>));
    expect(notice()).toBeNull();
    await act(async () => view.root.render(<ExternalAuthenticationNotice />));
    expect(notice()).not.toBeNull();
  });
});
