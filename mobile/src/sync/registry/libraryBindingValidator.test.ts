import { describe, expect, it, vi } from 'vitest';
import { ApiError } from '@/api';
import { createLibraryBindingValidator, type BindingValidatorEnvironment } from './libraryBindingValidator';

const LIBRARY = 'lib-1';
const record = (userId = LIBRARY, createdAt = '2026-01-01T00:00:00.000Z') => ({ version: 1, userId, libraryId: userId, provider: 'icloud', createdAt });
const conflict = () => new ApiError({ status: 409, message: 'bound', code: 'CLOUD_ACCOUNT_BOUND', diagnostic: { method: 'POST', path: '/api/v1/library/cloud-binding/verify' } });

function environment(overrides: Partial<BindingValidatorEnvironment> = {}) {
  const values = new Map<string, string>();
  return {
    verify: vi.fn(async () => {}),
    isAccepted: async () => true,
    readRecord: async () => record(),
    getStoredIdentity: async () => ({ id: LIBRARY }),
    bindExisting: vi.fn(async () => {}),
    preferences: { get: async (key: string) => values.get(key) ?? null, set: async (key: string, value: string) => void values.set(key, value), remove: async (key: string) => void values.delete(key) },
    resetSyncBaseline: vi.fn(async () => {}),
    ...overrides,
  };
}

describe('the library binding check', () => {
  it('resets the sync baseline once per account and record, not on every pass', async () => {
    const env = environment();
    const check = createLibraryBindingValidator('icloud', env);
    await check('_acct');
    await check('_acct');
    expect(env.resetSyncBaseline).toHaveBeenCalledTimes(1);
    expect(env.verify).toHaveBeenCalledWith({ provider: 'icloud', providerAccountId: '_acct' });
    await check('_other');
    expect(env.resetSyncBaseline).toHaveBeenCalledTimes(2);
  });

  it.each<[string, Partial<BindingValidatorEnvironment>, string]>([
    ['an account the library never accepted', { isAccepted: async () => false }, 'Connect this drive and choose how to import its contents'],
    ['a record of another library', { readRecord: async () => record('lib-2') }, 'Reconnect the cloud account for this library'],
    ['no record at all', { readRecord: async () => undefined }, 'Reconnect the cloud account for this library'],
    ['no library on the device', { getStoredIdentity: async () => null }, 'Reconnect the cloud account for this library'],
    ['an account bound elsewhere whose record names another library', { verify: async () => { throw conflict(); }, readRecord: async () => record('lib-2') }, 'Reconnect the cloud account for this library'],
    ['an account still bound elsewhere after re-binding', { verify: async () => { throw conflict(); } }, 'This cloud account belongs to another library'],
  ])('refuses %s as an account mismatch', async (_case, overrides, message) => {
    await expect(createLibraryBindingValidator('icloud', environment(overrides))('_acct')).rejects.toMatchObject({ code: 'account-mismatch', message });
  });

  it('re-binds an account the backend gives to another library when the cloud record names this one', async () => {
    const verify = vi.fn().mockRejectedValueOnce(conflict()).mockResolvedValue(undefined);
    const env = environment({ verify });
    await createLibraryBindingValidator('icloud', env)('_acct');
    expect(env.bindExisting).toHaveBeenCalledWith('_acct');
    expect(verify).toHaveBeenCalledTimes(2);
  });
});
