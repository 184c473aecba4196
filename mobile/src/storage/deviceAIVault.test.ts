// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, uninstallFakeShell, type FakeShellControl } from '@/shell/fakeShell';
import { deviceAIVault, eraseDeviceAIKeys, isDesktopVault } from './deviceAIVault';

const entry = (id: string) => ({ id, secret: 's', models: ['m'], provider: 'p' });
const macAgent = 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko)';
let shell: FakeShellControl;

beforeEach(() => {
  shell = installFakeShell();
  vi.spyOn(navigator, 'userAgent', 'get').mockReturnValue(macAgent);
});
afterEach(() => {
  uninstallFakeShell();
  vi.restoreAllMocks();
});

describe('deviceAIVault', () => {
  it('writes, reads back unknown members unchanged, and removes the item for an empty list', async () => {
    await deviceAIVault.write([entry('a'), entry('b')]);
    expect(await deviceAIVault.read()).toEqual([entry('a'), entry('b')]);
    await deviceAIVault.write([]);
    expect(shell.vault).toBeNull();
    expect(shell.calls.map((call) => call.args)).toEqual([
      { operation: 'set', value: JSON.stringify([entry('a'), entry('b')]) },
      { operation: 'get', value: null },
      { operation: 'remove', value: null },
    ]);
    expect(await deviceAIVault.read()).toEqual([]);
  });

  it.each([
    ['four entries', JSON.stringify([entry('a'), entry('b'), entry('c'), entry('d')])],
    ['an empty id', JSON.stringify([{ ...entry('a'), id: '' }])],
    ['models that are not a list', JSON.stringify([{ ...entry('a'), models: 'm' }])],
    ['text that is not JSON', '{'],
    ['an object instead of a list', '{}'],
  ])('refuses stored content with %s', async (_name, stored) => {
    shell.vault = stored;
    await expect(deviceAIVault.read()).rejects.toThrow('Invalid secure connections');
  });

  it('passes command errors through unchanged', async () => {
    shell.answer('personal_ai_vault', { error: 'Unsupported window' });
    await expect(deviceAIVault.read()).rejects.toBe('Unsupported window');
  });

  it('is unavailable outside the shell and on other systems', async () => {
    vi.spyOn(navigator, 'userAgent', 'get').mockReturnValue('Mozilla/5.0 (X11; Linux x86_64)');
    expect(isDesktopVault()).toBe(false);
    await expect(deviceAIVault.read()).rejects.toThrow('Device secure storage unavailable');
    vi.spyOn(navigator, 'userAgent', 'get').mockReturnValue(macAgent);
    uninstallFakeShell();
    await expect(deviceAIVault.write([])).rejects.toThrow('Device secure storage unavailable');
  });
});

describe('eraseDeviceAIKeys', () => {
  it('removes the vault item inside the shell', async () => {
    shell.vault = JSON.stringify([entry('a')]);
    await eraseDeviceAIKeys();
    expect(shell.vault).toBeNull();
    expect(shell.calls.map((call) => [call.name, call.args])).toEqual([['personal_ai_vault', { operation: 'remove', value: null }]]);
  });

  it('does nothing outside the shell, so a device reset there can finish', async () => {
    uninstallFakeShell();
    await expect(eraseDeviceAIKeys()).resolves.toBeUndefined();
  });
});
