import { describe, expect, it, vi } from 'vitest';
import { fetchUpdatePolicy, parseUpdatePolicy, policyKey, resolveUpdateMode, targetVersion } from './updatePolicy';
import { policyFetchDue } from './UpdateGate';
import { compareVersions } from './versions';
import { installedAppVersion } from './installedVersion';
import { monitoringSettings } from '@/monitoring/monitoringSettings';

describe('compareVersions', () => {
  it.each([
    ['1.10.0', '1.9.9', 1],
    ['1.2', '1.2.0', 0],
    ['1.1.0', '1.2.0', -1],
    ['2.0.0', '10.0.0', -1],
    ['1.0.1', '1', 1],
  ] as const)('%s vs %s -> %d', (a, b, result) => {
    expect(compareVersions(a, b)).toBe(result);
    expect(compareVersions(b, a)).toBe(-result || 0);
  });
});

const store = 'https://apps.apple.com/app/tavrin/id1';

describe('parseUpdatePolicy', () => {
  it('returns exactly the three fields of a valid entry', () => {
    expect(parseUpdatePolicy({ macos: { minimumVersion: '1.2.0', recommendedVersion: '1.3.0', storeUrl: store, extra: 1 } }, 'macos'))
      .toEqual({ minimumVersion: '1.2.0', recommendedVersion: '1.3.0', storeUrl: store });
    expect(parseUpdatePolicy({ macos: { minimumVersion: '1.2.0', storeUrl: 'https://tavrin.app/download' } }, 'macos'))
      .toEqual({ minimumVersion: '1.2.0', storeUrl: 'https://tavrin.app/download' });
    expect(parseUpdatePolicy({ android: { minimumVersion: '1.0.0', storeUrl: 'https://play.google.com/store/apps' } }, 'android')).not.toBeNull();
  });

  it.each([
    ['a two-part recommended version', { minimumVersion: '1.0.0', recommendedVersion: '1.2', storeUrl: store }],
    ['a seven-digit part', { minimumVersion: '1234567.0.0', storeUrl: store }],
    ['no store address', { minimumVersion: '1.0.0' }],
    ['a plain http store address', { minimumVersion: '1.0.0', storeUrl: 'http://apps.apple.com/x' }],
    ['a store address on another host', { minimumVersion: '1.0.0', storeUrl: 'https://apps.apple.com.evil.example/x' }],
    ['a store address with a user', { minimumVersion: '1.0.0', storeUrl: 'https://me@apps.apple.com/x' }],
    ['the Play store for macOS', { minimumVersion: '1.0.0', storeUrl: 'https://play.google.com/x' }],
    ['a numeric minimum', { minimumVersion: 1, storeUrl: store }],
  ])('refuses the whole entry with %s', (_, entry) => {
    expect(parseUpdatePolicy({ macos: entry }, 'macos')).toBeNull();
  });

  it('refuses documents without the platform object', () => {
    expect(parseUpdatePolicy(null, 'macos')).toBeNull();
    expect(parseUpdatePolicy([], 'macos')).toBeNull();
    expect(parseUpdatePolicy({ ios: { minimumVersion: '1.0.0', storeUrl: store } }, 'macos')).toBeNull();
  });
});

describe('resolveUpdateMode and the dialog values', () => {
  it.each([
    ['1.1.0', { minimumVersion: '0.1.0' }, 'none'],
    ['1.1.0', { minimumVersion: '1.2.0' }, 'force'],
    ['1.1.0', { minimumVersion: '1.0.0', recommendedVersion: '1.2.0' }, 'soft'],
    ['1.2.0', { minimumVersion: '1.0.0', recommendedVersion: '1.2.0' }, 'none'],
  ] as const)('%s under %j is %s', (installed, policy, mode) => {
    expect(resolveUpdateMode(installed, policy)).toBe(mode);
  });

  it('targets the recommended version only above the minimum, and keys the dismissal by both', () => {
    expect(targetVersion({ minimumVersion: '1.2.0', recommendedVersion: '1.3.0' })).toBe('1.3.0');
    expect(targetVersion({ minimumVersion: '1.2.0', recommendedVersion: '1.1.0' })).toBe('1.2.0');
    expect(policyKey({ minimumVersion: '1.2.0' })).toBe('1.2.0:');
    expect(policyKey({ minimumVersion: '1.2.0', recommendedVersion: '1.3.0' })).toBe('1.2.0:1.3.0');
  });

  it('fetches again only 15 minutes after the last attempt', () => {
    expect(policyFetchDue(-Infinity, 0)).toBe(true);
    expect(policyFetchDue(0, 600_000)).toBe(false);
    expect(policyFetchDue(0, 900_000)).toBe(true);
  });
});

describe('fetchUpdatePolicy', () => {
  const answer = (status: number, body: string) => vi.fn(async () => new Response(body, { status }));

  it('asks for app-version.json without caching and parses the platform entry', async () => {
    const fetcher = answer(200, JSON.stringify({ macos: { minimumVersion: '1.2.0', storeUrl: store } }));
    expect(await fetchUpdatePolicy('https://tavrin.app/', 'macos', fetcher)).toEqual({ minimumVersion: '1.2.0', storeUrl: store });
    const [url, init] = fetcher.mock.calls[0] as unknown as [string, RequestInit];
    expect(url).toBe('https://tavrin.app/app-version.json');
    expect(init).toMatchObject({ method: 'GET', headers: { accept: 'application/json' }, cache: 'no-store' });
    expect(init.signal).toBeInstanceOf(AbortSignal);
  });

  it.each([
    ['an error status', answer(503, '{}')],
    ['a body that is not JSON', answer(200, '<html>')],
    ['a network failure', vi.fn(async () => { throw new TypeError('offline'); })],
  ])('gives null for %s', async (_, fetcher) => {
    expect(await fetchUpdatePolicy('https://tavrin.app', 'macos', fetcher)).toBeNull();
  });
});

describe('the program\'s version', () => {
  // The native build takes its version from the same package field (CMakeLists.txt reads it).
  it('is one everywhere: the installed version, release names and My screen all read the package\'s', async () => {
    const { readFile } = await import('node:fs/promises');
    const packaged = (JSON.parse(await readFile(new URL('../../package.json', import.meta.url), 'utf8')) as { version: string }).version;
    const cmake = await readFile(new URL('../../../CMakeLists.txt', import.meta.url), 'utf8');
    expect(cmake).toMatch(/string\(JSON tavrin_version GET "\$\{tavrin_package_json\}" version\)/);
    expect(installedAppVersion()).toBe(packaged);
    expect(monitoringSettings.version).toBe(packaged);
  });
});
