// @vitest-environment happy-dom
// A recovery attempt over a scripted cloud connection: the connection to Google Drive and iCloud cannot
// be made here, so `connect` answers as the sync connection would; the onboarding keys are the page's own.
import { act, useRef } from 'react';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '@/api';
import { baseI18nInitialization, i18n } from '@/i18n/i18n';
import type { ConnectOptions } from '@/sync';
import { useTestRoot } from '@/testing/reactRoot';
import { useRecoveryAttempt } from './useOnboardingRecovery';

const view = useTestRoot();
let router: ReturnType<typeof createMemoryRouter>;
let attempt: ReturnType<typeof useRecoveryAttempt>;
let connect: ReturnType<typeof vi.fn<(options: ConnectOptions) => Promise<boolean>>>;

function Probe() {
  const running = useRef(false);
  const mounted = useRef(true);
  attempt = useRecoveryAttempt(connect, running, mounted);
  return null;
}

beforeAll(async () => {
  await baseI18nInitialization;
  await i18n.changeLanguage('en');
});
beforeEach(async () => {
  localStorage.clear();
  sessionStorage.clear();
  localStorage.setItem('tavrin.preferences.library.onboarding-intent', 'restore');
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  connect = vi.fn<(options: ConnectOptions) => Promise<boolean>>();
  router = createMemoryRouter([{ path: '*', element: <Probe /> }], { initialEntries: ['/onboarding/provider'] });
  await act(async () => view.root.render(<RouterProvider router={router} />));
});
afterEach(() => vi.restoreAllMocks());

const deletionPending = new ApiError({
  status: 409, message: 'scheduled', messageKey: 'libraryTransfer.deletionPending',
  messageParams: { userId: 'lib-1', scheduledAt: '2030-05-01T00:00:00.000Z', days: 12 }, diagnostic: { method: 'POST', path: '/api/v1/recovery/restore' },
});
const rejected = new ApiError({
  status: 401, message: 'rejected', messageKey: 'libraryTransfer.recoveryRejected', diagnostic: { method: 'POST', path: '/api/v1/recovery/restore' },
});

describe('a recovery attempt', () => {
  it('asks for the import of the existing library, reusing a signed-in connection on a device without identity, then finishes onboarding', async () => {
    localStorage.setItem('tavrin.preferences.library.onboarding-return-to', '/book/b-1');
    connect.mockResolvedValue(true);
    await act(() => attempt.choose('google-drive'));

    expect(connect).toHaveBeenCalledTimes(1);
    expect(connect.mock.calls[0][0]).toMatchObject({ provider: 'google-drive', importExistingLibrary: true, reuseAuthenticatedConnection: true });
    expect(connect.mock.calls[0][0]).not.toHaveProperty('cancelDeletion');
    expect(router.state.location.pathname).toBe('/book/b-1');
    expect(localStorage.getItem('tavrin.preferences.library.onboarding-complete')).toBe('true');
    expect(localStorage.getItem('tavrin.preferences.library.onboarding-intent')).toBeNull();
  });

  it('keeps a signed-in connection to itself when the device has its identity', async () => {
    localStorage.setItem('tavrin.preferences.identity.current', JSON.stringify({ id: 'lib-1', status: 'active', displayUid: '12345678' }));
    connect.mockResolvedValue(true);
    await act(() => attempt.choose('icloud'));
    expect(connect.mock.calls[0][0]).not.toHaveProperty('reuseAuthenticatedConnection');
  });

  it('runs once while a press is still running', async () => {
    let finish!: (value: boolean) => void;
    connect.mockReturnValue(new Promise((resolve) => { finish = resolve; }));
    let first!: Promise<void>;
    await act(async () => {
      first = attempt.choose('google-drive');
      void attempt.choose('icloud');
    });
    await vi.waitFor(() => expect(connect).toHaveBeenCalled());
    expect(attempt.busyProvider).toBe('google-drive');
    await act(async () => {
      finish(true);
      await first;
    });
    expect(connect).toHaveBeenCalledTimes(1);
    expect(attempt.busyProvider).toBeNull();
    expect(router.state.location.pathname).toBe('/library');
  });

  it('shows a scheduled deletion as a card, and cancelling it recovers with the deletion cancelled', async () => {
    connect.mockRejectedValueOnce(deletionPending);
    await act(() => attempt.choose('google-drive'));
    expect(attempt.deletion).toEqual({ userId: 'lib-1', scheduledAt: '2030-05-01T00:00:00.000Z', days: 12, provider: 'google-drive' });
    expect([attempt.error, attempt.localOnly]).toEqual([null, false]);
    expect(localStorage.getItem('tavrin.preferences.library.onboarding-complete')).toBeNull();

    connect.mockResolvedValueOnce(true);
    await act(async () => attempt.cancelDeletionAndRecover());
    await vi.waitFor(() => expect(connect).toHaveBeenCalledTimes(2));
    expect(connect.mock.calls[1][0]).toMatchObject({ provider: 'google-drive', cancelDeletion: { userId: 'lib-1', scheduledAt: '2030-05-01T00:00:00.000Z' } });
    await vi.waitFor(() => expect(router.state.location.pathname).toBe('/library'));
  });

  it.each<[string, unknown, boolean, RegExp]>([
    ['a refused recovery offers the local library', rejected, true, /could not/],
    ['a cloud without recovery information offers it', new Error('No library recovery information was found on this cloud account. Run Sync now in Tavrin on your existing device and try again.'), true, /^No library recovery/],
    ['a cancelled sign-in does not, and says it was cancelled', new Error('account_login_cancelled'), false, /^Sign-in was cancelled\./],
    ['another failure does not', new Error('socket closed'), false, /^Could not recover your library\. Please try again\./],
  ])('%s', async (_, failure, offered, text) => {
    connect.mockRejectedValue(failure);
    await act(() => attempt.choose('google-drive'));
    expect(attempt.localOnly).toBe(offered);
    expect(attempt.error).toMatch(text);
    expect(attempt.deletion).toBeNull();
    expect(router.state.location.pathname).toBe('/onboarding/provider');
    expect(localStorage.getItem('tavrin.preferences.library.onboarding-intent')).toBe('restore');
    expect(console.error).toHaveBeenCalledWith('[LibraryRecoveryError]', expect.any(String));
  });
});
