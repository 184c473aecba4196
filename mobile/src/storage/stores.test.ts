// @vitest-environment happy-dom
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, uninstallFakeShell, type FakeShellControl } from '@/shell/fakeShell';

// The stores pick their session store when they load, so the shell must exist first.
let shell: FakeShellControl;
let stores: typeof import('./stores');
beforeAll(async () => {
  shell = installFakeShell();
  stores = await import('./stores');
});
afterAll(() => uninstallFakeShell());
beforeEach(() => {
  localStorage.clear();
  shell.secrets = {};
  shell.vault = null;
  shell.calls.length = 0;
});

afterEach(() => vi.restoreAllMocks());

const localKeys = () => Object.keys(localStorage).sort();

describe('namespaced stores', () => {
  it('keep every store under its own prefix', async () => {
    await stores.preferencesStorage.set('settings', '{"a":1}');
    await stores.diagnosticsStorage.set('startup', 'ok');
    await stores.queryCacheStorage.setItem('TAVRIN_QUERY_CACHE', '{}');
    await stores.credentialsStorage.set('identity.session', 'secret');
    expect(localKeys()).toEqual([
      'TAVRIN_QUERY_CACHE', 'tavrin.credential-keys', 'tavrin.diagnostics.startup', 'tavrin.preferences.settings',
    ]);
    expect(shell.secrets).toEqual({ 'tavrin.credentials.identity.session': 'secret' });
    expect(await stores.preferencesStorage.get('settings')).toBe('{"a":1}');
    await stores.preferencesStorage.remove('settings');
    expect(localStorage.getItem('tavrin.preferences.settings')).toBeNull();
  });

  it('clears preferences by prefix only inside the preference namespace', async () => {
    localStorage.setItem('tavrin.preferences.reading.a', '1');
    localStorage.setItem('tavrin.preferences.reading.b', '2');
    localStorage.setItem('tavrin.preferences.theme', '3');
    localStorage.setItem('tavrin.diagnostics.reading.c', '4');
    await stores.clearPreferencesByPrefix('reading.');
    expect(localKeys()).toEqual(['tavrin.diagnostics.reading.c', 'tavrin.preferences.theme']);
  });
});

describe('credentials', () => {
  it('registers every key once, even under concurrent calls, and never on removal', async () => {
    await Promise.all(['a', 'b', 'c', 'a'].map((key) => stores.credentialsStorage.get(key)));
    await stores.credentialsStorage.set('d', 'x');
    await stores.credentialsStorage.remove('e');
    expect(JSON.parse(localStorage.getItem('tavrin.credential-keys') ?? '[]').sort()).toEqual(['a', 'b', 'c', 'd']);
  });

  it.each([['text that is not JSON', 'not json'], ['an object', '{"a":1}'], ['null', 'null'], ['a string', '"a"']])(
    'reads a registry holding %s as empty and repairs it on the next registration',
    async (_name, damaged) => {
      localStorage.setItem('tavrin.credential-keys', damaged);
      shell.secrets['tavrin.credentials.a'] = 'kept';
      expect(await stores.credentialsStorage.get('a')).toBe('kept');
      await stores.credentialsStorage.set('b', 'v');
      expect(localStorage.getItem('tavrin.credential-keys')).toBe('["a","b"]');
    },
  );

  it('keeps working after a failed registration', async () => {
    vi.spyOn(localStorage, 'setItem').mockImplementationOnce(() => {
      throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    });
    await expect(stores.credentialsStorage.set('a', 'v')).rejects.toThrow('quota');
    await stores.credentialsStorage.set('b', 'v');
    expect(localStorage.getItem('tavrin.credential-keys')).toBe('["b"]');
  });

  it('moves a credential left in local storage into the secure store', async () => {
    localStorage.setItem('tavrin.credentials.identity.session', 'old-run');
    expect(await stores.credentialsStorage.get('identity.session')).toBe('old-run');
    expect(localStorage.getItem('tavrin.credentials.identity.session')).toBeNull();
    expect(shell.secrets['tavrin.credentials.identity.session']).toBe('old-run');
  });

  it('never brings back a removed credential from a local leftover', async () => {
    shell.secrets['tavrin.credentials.k'] = 'secure';
    localStorage.setItem('tavrin.credentials.k', 'stale');
    await stores.credentialsStorage.remove('k');
    expect(await stores.credentialsStorage.get('k')).toBeNull();
  });

  it('propagates an error of the secure store', async () => {
    shell.answer('secure_credential', { error: 'The keyring is locked.' });
    await expect(stores.credentialsStorage.get('k')).rejects.toBe('The keyring is locked.');
    shell.answer('secure_credential', null);
  });
});

describe('clearDeviceStorage', () => {
  const macAgent = 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko)';

  it.each([
    ['inside the shell on a Mac', macAgent, null],
    ['elsewhere', 'Mozilla/5.0 (X11; Linux x86_64)', '[]'],
  ])('erases known credentials and the tavrin namespaces, keeps the reset flag (%s)', async (_name, agent, vaultAfter) => {
    vi.spyOn(navigator, 'userAgent', 'get').mockReturnValue(agent);
    shell.vault = '[]';
    Object.assign(shell.secrets, {
      'tavrin.credentials.identity.session': JSON.stringify({ identity: { id: 'id-1' } }),
      'tavrin.credentials.publications.owner.id-1': 'p1',
      'tavrin.credentials.publications.owner.id-2': 'p2',
      'tavrin.credentials.sync.google-drive.account': 'g',
      'tavrin.credentials.registered': 'r',
      'tavrin.credentials.unknown': 'stays',
    });
    localStorage.setItem('tavrin.credential-keys', '["registered"]');
    localStorage.setItem('tavrin.preferences.identity.current', JSON.stringify({ id: 'id-2' }));
    localStorage.setItem('tavrin.diagnostics.x', '1');
    localStorage.setItem('tavrin.editor-v2-qa.y', '1');
    localStorage.setItem('TAVRIN_QUERY_CACHE', '{}');
    localStorage.setItem('TAVRIN_DEVICE_RESET_PENDING', 'true');
    localStorage.setItem('other.app', 'kept');

    await stores.clearDeviceStorage();

    expect(localKeys()).toEqual(['TAVRIN_DEVICE_RESET_PENDING', 'other.app']);
    expect(shell.secrets).toEqual({ 'tavrin.credentials.unknown': 'stays' });
    expect(shell.vault).toBe(vaultAfter);
    expect(await stores.isDeviceResetPending()).toBe(true);
    await stores.setDeviceResetPending(false);
    expect(localStorage.getItem('TAVRIN_DEVICE_RESET_PENDING')).toBeNull();
  });

  it('erases through a damaged key registry, so a reset can repair it', async () => {
    Object.assign(shell.secrets, {
      'tavrin.credentials.identity.session': 'not a session',
      'tavrin.credentials.sync.google-drive.desktop-session': 'g',
    });
    localStorage.setItem('tavrin.credential-keys', '{broken');
    localStorage.setItem('tavrin.preferences.settings', '{}');
    await stores.clearDeviceStorage();
    expect(shell.secrets).toEqual({});
    expect(localKeys()).toEqual([]);
  });
});
