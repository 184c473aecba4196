import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from './ApiError';
import {
  apiBaseUrl, apiFetch, apiRequest, setAccessTokenProvider, setApiMessageLocalizer, setTokenRefreshHandler,
} from './apiClient';

type Answer = { status: number; body?: string; headers?: Record<string, string> };

function scriptFetch(...answers: Answer[]) {
  const fetchMock = vi.fn(async (_url: string, _init: RequestInit) => {
    const next = answers.shift();
    if (!next) throw new Error('unexpected request');
    return new Response(next.body ?? null, { status: next.status, headers: next.headers });
  });
  vi.stubGlobal('fetch', fetchMock);
  return fetchMock;
}

const sentAuthorization = (mock: ReturnType<typeof scriptFetch>) =>
  mock.mock.calls.map(([, init]) => new Headers(init.headers).get('authorization'));

const catalogue: Record<string, string> = {
  'errors.api.not_found': 'The requested item was not found.',
  'errors.api.requestFailed': 'API request failed ({{status}}).',
  'libraryTransfer.recoveryRejected': 'Connected to the cloud, but this backup could not be verified for recovery.',
};
const localizer = (key: string, params?: Record<string, unknown>) =>
  catalogue[key]?.replace(/\{\{(\w+)\}\}/g, (_, name: string) => String(params?.[name] ?? ''));

beforeEach(() => {
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  setAccessTokenProvider(async () => 'token-1');
  setTokenRefreshHandler(async () => 'token-2');
  setApiMessageLocalizer(localizer);
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('renewal after 401', () => {
  const cases: {
    name: string; answers: Answer[]; options?: { authenticated?: boolean; retryAuthentication?: boolean };
    refresh?: string | null; headers?: Record<string, string>; status: number; sent: (string | null)[]; refreshes: number;
  }[] = [
    { name: 'renews once and repeats with the new token', answers: [{ status: 401 }, { status: 200, body: '{}' }],
      status: 200, sent: ['Device token-1', 'Device token-2'], refreshes: 1 },
    { name: 'a second 401 is final', answers: [{ status: 401 }, { status: 401 }],
      status: 401, sent: ['Device token-1', 'Device token-2'], refreshes: 1 },
    { name: 'a renewal that yields null keeps the first answer', answers: [{ status: 401 }],
      refresh: null, status: 401, sent: ['Device token-1'], refreshes: 1 },
    { name: 'an unauthenticated call is never retried', answers: [{ status: 401 }],
      options: { authenticated: false }, status: 401, sent: [null], refreshes: 0 },
    { name: 'renewal can be switched off', answers: [{ status: 401 }],
      options: { retryAuthentication: false }, status: 401, sent: ['Device token-1'], refreshes: 0 },
    { name: "the caller's authorization wins, also on the repeat", answers: [{ status: 401 }, { status: 204 }],
      headers: { Authorization: 'Bearer mine' }, status: 204, sent: ['Bearer mine', 'Bearer mine'], refreshes: 1 },
  ];

  it.each(cases)('$name', async ({ answers, options, refresh, headers, status, sent, refreshes }) => {
    const fetchMock = scriptFetch(...answers);
    const handler = vi.fn(async (_token: string) => (refresh === undefined ? 'token-2' : refresh));
    setTokenRefreshHandler(handler);
    const outcome = await apiFetch('/api/v1/thing', { headers }, options).then((r) => r.status, (e: ApiError) => e.status);
    expect(outcome).toBe(status);
    expect(sentAuthorization(fetchMock)).toEqual(sent);
    expect(handler).toHaveBeenCalledTimes(refreshes);
    if (refreshes > 0 && !headers) expect(handler).toHaveBeenCalledWith('token-1');
  });

  it('lets an error of the refresh handler propagate unchanged', async () => {
    scriptFetch({ status: 401 });
    const failure = new Error('refresh lock lost');
    setTokenRefreshHandler(async () => { throw failure; });
    await expect(apiFetch('/x')).rejects.toBe(failure);
  });
});

describe('requests', () => {
  it('reaches the same URL with and without a leading slash, and sends accept', async () => {
    const fetchMock = scriptFetch({ status: 200 }, { status: 200 });
    await apiFetch('api/v1/a?b=1');
    await apiFetch('/api/v1/a?b=1');
    expect(fetchMock.mock.calls.map(([url]) => url)).toEqual([`${apiBaseUrl}/api/v1/a?b=1`, `${apiBaseUrl}/api/v1/a?b=1`]);
    expect(new Headers(fetchMock.mock.calls[0][1].headers).get('accept')).toBe('application/json');
  });

  it('propagates network errors without a warning', async () => {
    const failure = new TypeError('Failed to fetch');
    vi.stubGlobal('fetch', vi.fn(async () => { throw failure; }));
    await expect(apiFetch('/x')).rejects.toBe(failure);
    expect(console.warn).not.toHaveBeenCalled();
  });

  it('apiRequest parses JSON and rejects a success without JSON', async () => {
    scriptFetch({ status: 200, body: '{"a":1}' }, { status: 200, body: '' });
    await expect(apiRequest('/x')).resolves.toEqual({ a: 1 });
    await expect(apiRequest('/x')).rejects.toBeInstanceOf(SyntaxError);
  });
});

describe('error answers', () => {
  it('carries the server error, the diagnostic and one warning line', async () => {
    const body = JSON.stringify({ error: { code: 'NOT_FOUND', messageKey: 'errors.api.not_found', message: 'Missing', messageParams: { a: 1 } } });
    scriptFetch({ status: 404, body, headers: { 'x-request-id': 'req-7' } });
    const error = await apiFetch('/api/v1/books/1?full=1', { method: 'DELETE' }).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ApiError);
    expect(error).toMatchObject({
      status: 404, message: 'The requested item was not found.', code: 'NOT_FOUND', messageKey: 'errors.api.not_found',
      messageParams: { a: 1 }, diagnostic: { method: 'DELETE', path: '/api/v1/books/1?full=1', serverMessage: 'Missing', requestId: 'req-7' },
    });
    expect(console.warn).toHaveBeenCalledTimes(1);
    const line = vi.mocked(console.warn).mock.calls[0][0] as string;
    expect(line.startsWith('[TavrinAPI] ')).toBe(true);
    expect(JSON.parse(line.slice('[TavrinAPI] '.length))).toEqual({
      origin: apiBaseUrl, path: '/api/v1/books/1', method: 'DELETE', http: 404, code: 'NOT_FOUND',
      messageKey: 'errors.api.not_found', requestId: 'req-7',
    });
  });

  it.each([
    ['a body that is not JSON', 'oops'],
    ['no body', undefined],
    ['a key the catalogue lacks', JSON.stringify({ error: { messageKey: 'errors.unknown' } })],
  ])('falls back to the status text for %s', async (_name, body) => {
    scriptFetch({ status: 503, body });
    await expect(apiFetch('/x')).rejects.toMatchObject({ status: 503, message: 'API request failed (503).' });
  });

  it('says API_REQUEST_FAILED without a localizer, and no code or key for an empty body', async () => {
    setApiMessageLocalizer(() => undefined);
    scriptFetch({ status: 500 });
    const error = (await apiFetch('/x').catch((e: unknown) => e)) as ApiError;
    expect(error.message).toBe('API_REQUEST_FAILED');
    expect(error.code).toBeUndefined();
    expect(error.messageKey).toBeUndefined();
  });

  it('turns the recovery rejection into its own message and logs the server message only there', async () => {
    const body = JSON.stringify({ error: { code: 'unauthorized', message: 'Recovery credential or cloud account is invalid' } });
    scriptFetch({ status: 401, body });
    setAccessTokenProvider(async () => null);
    const error = (await apiFetch('/api/v1/recovery/restore', { method: 'POST' }).catch((e: unknown) => e)) as ApiError;
    expect(error.messageKey).toBe('libraryTransfer.recoveryRejected');
    expect(error.message).toBe(catalogue['libraryTransfer.recoveryRejected']);
    const line = vi.mocked(console.warn).mock.calls[0][0] as string;
    expect(JSON.parse(line.slice(12)).serverMessage).toBe('Recovery credential or cloud account is invalid');
  });
});
