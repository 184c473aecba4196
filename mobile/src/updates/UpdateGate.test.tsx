// @vitest-environment happy-dom
// The gate inside the shell, reading its policy from a web site on loopback whose answers the test releases.
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { act } from 'react';
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { installFakeShell, uninstallFakeShell } from '@/shell/fakeShell';
import { useTestRoot } from '@/testing/reactRoot';

const view = useTestRoot();
const policy = { macos: { minimumVersion: '1.2.0', storeUrl: 'https://apps.apple.com/app/tavrin/id1' } };

let server: Server;
let requests = 0;
let release: (() => void)[] = [];
let UpdateGate: typeof import('./UpdateGate').UpdateGate;
let LifecycleProvider: typeof import('@/overlay').LifecycleProvider;
let i18n: typeof import('@/i18n').i18n;

beforeAll(async () => {
  server = createServer((request, response) => {
    if (request.method === 'OPTIONS') {
      // The page's fetch may ask first whether it may send its accept header.
      response.writeHead(204, { 'access-control-allow-origin': '*', 'access-control-allow-headers': 'accept' }).end();
      return;
    }
    requests += 1;
    const answer = () => {
      response.writeHead(200, { 'content-type': 'application/json', 'access-control-allow-origin': '*' });
      response.end(JSON.stringify(policy));
    };
    if (request.url === '/app-version.json') release.push(answer);
    else response.writeHead(404).end();
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  // The build settings are fixed when the modules load, so they load after the site is up.
  vi.stubEnv('EXPO_PUBLIC_WEB_URL', `http://127.0.0.1:${(server.address() as AddressInfo).port}/`);
  ({ UpdateGate } = await import('./UpdateGate'));
  ({ LifecycleProvider } = await import('@/overlay'));
  const translations = await import('@/i18n');
  await translations.baseI18nInitialization;
  ({ i18n } = translations);
  await i18n.changeLanguage('en');
}, 60_000);
afterAll(async () => {
  vi.unstubAllEnvs();
  server.closeAllConnections();
  await new Promise((resolve) => server.close(resolve));
});
afterEach(() => {
  uninstallFakeShell();
  vi.useRealTimers();
  requests = 0;
  release = [];
});

const answerAll = async () => {
  const pending = release;
  release = [];
  pending.forEach((answer) => answer());
  // The answer crosses the loopback socket and the page's fetch before the gate sees it.
  await vi.waitFor(async () => {
    await act(async () => undefined);
    expect(document.body.textContent).toContain('Update required');
  });
};
// Inside the shell the window's focus arrives as the shell's foreground event.
const windowEvent = (type: 'blur' | 'focus') => act(async () => {
  const state = type === 'blur' ? 'inactive' : 'active';
  window.dispatchEvent(new CustomEvent('tavrin-foreground', { detail: { state } }));
});
// Waits until the site has received `count` policy requests in all, the last one still unanswered.
const waitForRequests = (count: number) => vi.waitFor(() => expect({ requests, waiting: release.length > 0 }).toEqual({ requests: count, waiting: true }));

describe('UpdateGate inside the shell', () => {
  it('applies a policy that arrives after the window lost focus', async () => {
    installFakeShell();
    vi.useFakeTimers({ toFake: ['Date'] });
    await act(async () => view.root.render(<LifecycleProvider><UpdateGate><p>library</p></UpdateGate></LifecycleProvider>));
    await waitForRequests(1);
    await windowEvent('blur');
    await answerAll();
    expect(document.querySelector('[role="dialog"]')?.textContent).toContain('This version is no longer supported.');
    expect(document.querySelector('.update-gate-content')?.getAttribute('aria-hidden')).toBe('true');
  });

  it('asks again on a return to the foreground only 15 minutes after the last attempt', async () => {
    installFakeShell();
    vi.useFakeTimers({ toFake: ['Date'] });
    await act(async () => view.root.render(<LifecycleProvider><UpdateGate><p>library</p></UpdateGate></LifecycleProvider>));
    await waitForRequests(1);
    await answerAll();
    vi.setSystemTime(Date.now() + 600_000);
    await windowEvent('blur');
    await windowEvent('focus');
    expect(requests).toBe(1);
    vi.setSystemTime(Date.now() + 300_000);
    await windowEvent('blur');
    await windowEvent('focus');
    await waitForRequests(2);
    await answerAll();
  });

  it('fetches nothing outside the shell and keeps the built-in policy', async () => {
    await act(async () => view.root.render(<LifecycleProvider><UpdateGate><p>library</p></UpdateGate></LifecycleProvider>));
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(requests).toBe(0);
    expect(document.querySelector('[role="dialog"]')).toBeNull();
    expect(document.body.textContent).toContain('library');
  });
});
