// Library recovery against a real backend stand-in: a library creates its record in a cloud, a new
// device restores it from there, and malformed or foreign records are refused.
import { beforeAll, describe, expect, it, vi } from 'vitest';
import { useStandInDevices } from './standInDevices';
import type { LibraryRecoveryStore } from './libraryRecovery';

const { backend: standIn, newDevice, windowOf, storesOf, otherLibrarySession } = useStandInDevices();
let recovery: typeof import('./libraryRecovery');
beforeAll(async () => {
  recovery = await import('./libraryRecovery');
});

/** A cloud's one recovery record, kept in memory; `failWrites` makes the next writes fail. */
function cloud(): LibraryRecoveryStore & { record?: Record<string, unknown>; failWrites: number } {
  const store = {
    record: undefined as Record<string, unknown> | undefined,
    failWrites: 0,
    readLibraryRecovery: async () => store.record,
    writeLibraryRecovery: async (record: Readonly<Record<string, unknown>>) => {
      if (store.failWrites > 0) {
        store.failWrites -= 1;
        throw new Error('cloud write failed');
      }
      store.record = { ...record };
    },
  };
  return store;
}

describe('library recovery', () => {
  it('creates the record for a library, re-binds it on that device and restores it on a new one', async () => {
    const owner = newDevice();
    const library = await owner.bootstrap({ newLibrary: true });
    const icloud = cloud();
    const created = await new recovery.LibraryRecoveryService(owner).connect('icloud', '_acct-1', icloud);
    expect(created).toMatchObject({ id: library.id, status: 'active' });
    expect((await owner.getStoredIdentity())?.status).toBe('active');
    expect(icloud.record).toMatchObject({ version: 1, userId: library.id, libraryId: library.id, displayUid: library.displayUid, provider: 'icloud' });
    expect(icloud.record?.recoverySecret).toMatch(/^[0-9a-f]{64}$/);

    // The owner connecting again re-binds; a fresh device restores the same library.
    expect((await new recovery.LibraryRecoveryService(owner).connect('icloud', '_acct-1', icloud)).id).toBe(library.id);
    const fresh = newDevice();
    const restored = await new recovery.LibraryRecoveryService(fresh).connect('icloud', '_acct-1', icloud, undefined, true);
    expect(restored.id).toBe(library.id);
    expect((await fresh.getStoredIdentity())?.id).toBe(library.id);

    // A record whose secret is not the bound one is refused by the backend, with the recovery message.
    const forged = { ...icloud.record, recoverySecret: 'f'.repeat(64) };
    await expect(newDevice().restore(recovery.validateEnvelope('icloud', forged), '_acct-1')).rejects.toMatchObject({
      status: 401, messageKey: 'libraryTransfer.recoveryRejected',
    });
  });

  it('binds the same secret again after a crash between binding and writing the record', async () => {
    const owner = newDevice();
    await owner.bootstrap({ newLibrary: true });
    const icloud = cloud();
    icloud.failWrites = 1;
    const secrets = { create: vi.fn(() => 'a'.repeat(64)) };
    const service = new recovery.LibraryRecoveryService(owner, secrets, undefined, owner.recoveryDrafts());
    await expect(service.connect('icloud', '_acct-2', icloud)).rejects.toThrow('cloud write failed');
    secrets.create.mockReturnValue('b'.repeat(64));
    // The program starts again: a new page and a new service over the device's credential storage.
    const restarted = windowOf(owner);
    await new recovery.LibraryRecoveryService(restarted, secrets, undefined, restarted.recoveryDrafts()).connect('icloud', '_acct-2', icloud);
    expect(secrets.create).toHaveBeenCalledTimes(1);
    expect(icloud.record?.recoverySecret).toBe('a'.repeat(64));
    expect([...storesOf(owner).credentials.entries.keys()].filter((key) => key.startsWith('identity.recovery-draft:'))).toEqual([]);
  });

  // A library kept in `provider` by an owner device, and a second device with a library of its own.
  async function keptLibrary(provider: 'icloud' | 'google-drive', accountId: string) {
    const owner = newDevice();
    const library = await owner.bootstrap({ newLibrary: true });
    const kept = cloud();
    await new recovery.LibraryRecoveryService(owner).create(provider, accountId, kept);
    const device = newDevice();
    await device.bootstrap({ newLibrary: true });
    return { library, record: recovery.validateEnvelope(provider, kept.record!), device };
  }

  it('fails the commit of a restore during whose request another window switched the library, and leaves that switch', async () => {
    const { record, device } = await keptLibrary('icloud', '_acct-5');
    const switched = (await otherLibrarySession()) as { data: { identity: { id: string } } };
    const send = globalThis.fetch;
    vi.spyOn(globalThis, 'fetch').mockImplementation(async (input, init) => {
      if (String(input).endsWith('/api/v1/recovery/restore')) await windowOf(device).saveSession(switched);
      return send(input, init);
    });
    const prepared = await device.prepareRestore(record, '_acct-5');
    vi.restoreAllMocks();
    await expect(prepared.commit()).rejects.toThrow('session_changed');
    expect((await windowOf(device).getStoredIdentity())?.id).toBe(switched.data.identity.id);
  });

  it('drops a damaged stored Google ticket, says so, and restores without it', async () => {
    const { library, record, device } = await keptLibrary('google-drive', 'drive-acct-6');
    const { credentials } = storesOf(device);
    await credentials.set('identity.google-recovery-ticket', '{"accountId":"drive-acct-6","ticket":');
    const warned = vi.spyOn(console, 'warn').mockImplementation(() => {});
    expect((await device.restore(record, 'drive-acct-6')).id).toBe(library.id);
    expect(credentials.entries.has('identity.google-recovery-ticket')).toBe(false);
    expect(warned).toHaveBeenCalledWith('[LibraryRecovery]', expect.stringContaining('Google recovery ticket could not be read'));
  });

  it('refuses to create over an existing record without calling the backend, and requires one when asked', async () => {
    const owner = newDevice();
    await owner.bootstrap({ newLibrary: true });
    const icloud = cloud();
    icloud.record = { version: 1, userId: 'someone', libraryId: 'someone', displayUid: '12345678', provider: 'icloud', recoverySecret: 'c'.repeat(64), createdAt: '' };
    const before = (await standIn().calls())['/api/v1/recovery/bind'] ?? 0;
    await expect(new recovery.LibraryRecoveryService(owner).create('icloud', '_acct-3', icloud))
      .rejects.toThrow("An existing Tavrin library was found on this cloud account. Please select 'Import existing library'.");
    expect((await standIn().calls())['/api/v1/recovery/bind'] ?? 0).toBe(before);
    await expect(new recovery.LibraryRecoveryService(owner).connect('icloud', '_acct-3', cloud(), undefined, true))
      .rejects.toThrow('No library recovery information was found on this cloud account.');
  });

  it('accepts exactly the records of its own provider with a matching library and a long enough secret', () => {
    const good = { version: 1, userId: 'u', libraryId: 'u', displayUid: '12345678', provider: 'icloud', recoverySecret: 'x'.repeat(43), createdAt: '' };
    expect(recovery.validateEnvelope('icloud', good)).toBe(good);
    const mismatch = 'The current connection does not match the cloud provider recorded in the library.';
    for (const bad of [
      { ...good, libraryId: 'v' }, { ...good, recoverySecret: 'x'.repeat(42) }, { ...good, version: 2 }, { ...good, provider: 'google-drive' }, { ...good, userId: '', libraryId: '' },
    ]) {
      expect(() => recovery.validateEnvelope('icloud', bad)).toThrow(mismatch);
    }
  });
});
