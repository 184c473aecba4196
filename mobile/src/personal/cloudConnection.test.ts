// The sync panel's connection over the real backend stand-in and real stores: a library with writing
// connects to a cloud only after the merge question, a refusal leaves it as it was, the button turns from
// connect to sync, a second library takes on the cloud's library keeping both, and a third that would bind
// the account afresh gets the stand-in's refusal as the page shows it; the library that kept an account
// found emptied attaches the empty storage only once the writer agrees.
import { beforeAll, describe, expect, it } from 'vitest';
import { userFacingError } from '@/errors';
import { useStandInDevices } from '@/identity/standInDevices';
import type { StandInProfile } from '@/sync/fixtures/standInProfiles';
import { standInProfiles } from '@/sync/fixtures/standInProfiles';
import { cloudProviderDescriptionKey, createCloudConnectionUseCase } from './cloudConnection';

const devices = useStandInDevices();
let fixture: Awaited<ReturnType<typeof standInProfiles>>;
beforeAll(async () => {
  fixture = await standInProfiles(devices);
}, 60_000);

// The panel reads the context's state at each render; the use case is made afresh as it would be.
const panel = (profile: StandInProfile) => {
  const { session } = profile;
  return createCloudConnectionUseCase({ ...session.getState(), connect: (options) => session.connect(options), syncNow: () => session.syncNow() });
};
const book = (id: string, title: string) => ({ id, title, createdAt: '2026-01-01T00:00:00.000Z', updatedAt: '2026-01-01T00:00:00.000Z' });

describe('the sync panel', () => {
  it('connects an existing library after the merge question, and refuses the account to another library', async () => {
    const cloud = fixture.cloud();
    const first = await fixture.profile(cloud);
    await first.client.bootstrap({ newLibrary: true });
    await (await first.content()).saveBook(book('harbour', 'Harbour'));
    expect(panel(first).labelKey).toBe('my.connect');
    const asked: { hasRemoteContent: boolean }[] = [];
    const refuse = async (details: { hasRemoteContent: boolean }) => { asked.push({ hasRemoteContent: details.hasRemoteContent }); return false; };

    // Refused: nothing connected, nothing merged, the cloud untouched.
    await expect(panel(first).connectAndSync({ provider: 'icloud', confirmMerge: refuse })).rejects.toMatchObject({ name: 'CloudMergeCancelledError' });
    expect(asked).toEqual([{ hasRemoteContent: false }]);
    expect(first.session.getState().connection.kind).not.toBe('connected');
    expect(await first.titles()).toEqual(['Harbour']);
    expect(await first.session.listBackups()).toEqual([]);

    const agree = async (details: { hasRemoteContent: boolean }) => { asked.push({ hasRemoteContent: details.hasRemoteContent }); return true; };
    await expect(panel(first).connectAndSync({ provider: 'icloud', confirmMerge: agree })).resolves.toBe('synced');
    expect(first.session.getState().connection.kind).toBe('connected');
    expect(panel(first).labelKey).toBe('my.syncNow');
    // Known account now: "Sync now" syncs without asking again.
    await expect(panel(first).connectAndSync({ confirmMerge: agree })).resolves.toBe('synced');
    expect(asked).toHaveLength(2);
    expect(await first.session.listBackups()).toHaveLength(1);

    // Another library connecting the same account takes on the cloud's library and keeps both.
    const second = await fixture.profile(cloud);
    await second.client.bootstrap({ newLibrary: true });
    await (await second.content()).saveBook(book('lighthouse', 'Lighthouse'));
    await expect(panel(second).connectAndSync({ provider: 'icloud', confirmMerge: agree })).resolves.toBe('synced');
    expect(asked.at(-1)).toEqual({ hasRemoteContent: true });
    expect((await second.client.getStoredIdentity())?.id).toBe((await first.client.getStoredIdentity())?.id);
    expect(await second.titles()).toEqual(['Harbour', 'Lighthouse']);

    // With the cloud's recovery record gone, a third library would bind the account afresh: the stand-in
    // refuses, and the page says so; the library stays as it was.
    cloud.recovery = undefined;
    const third = await fixture.profile(cloud);
    await third.client.bootstrap({ newLibrary: true });
    await (await third.content()).saveBook(book('quay', 'Quay'));
    const failure = await panel(third).connectAndSync({ provider: 'icloud', confirmMerge: agree }).then(() => null, (error: unknown) => error);
    expect(failure).toMatchObject({ status: 409, code: 'CLOUD_ACCOUNT_BOUND' });
    expect(userFacingError(failure, 'my.actionError')).toBe('The request conflicts with the current state.');
    expect(third.session.getState().connection.kind).not.toBe('connected');
    expect(await third.titles()).toEqual(['Quay']);

    // The library that kept the account finds it emptied: the pass stops at the binding check, and
    // connecting again asks before attaching the empty storage; cancelling leaves the cloud empty.
    devices.use(first.client);
    await expect(first.session.syncNow()).rejects.toMatchObject({ code: 'account-mismatch' });
    expect(panel(first).labelKey).toBe('my.connect');
    const asking = await panel(first).connectAndSync({ confirmMerge: agree }).then(() => null, (error: unknown) => error);
    expect(asking).toMatchObject({
      name: 'EmptyCloudBindingConfirmationRequired', providerName: 'Apple iCloud',
      message: 'Apple iCloud no longer holds this library. Attach the empty storage and copy the library on this device to it?',
    });
    expect(cloud.recovery).toBeUndefined();
    expect(first.session.getState().connection.kind).not.toBe('connected');
    // Attaching it writes the library's record there again and syncs, without another question.
    await expect(panel(first).connectAndSync({ provider: 'icloud', attachEmptyCloud: true, confirmMerge: agree })).resolves.toBe('synced');
    expect(cloud.recovery).toMatchObject({ userId: (await first.client.getStoredIdentity())?.id });
    expect(panel(first).labelKey).toBe('my.syncNow');
    expect(asked).toHaveLength(3);
  });

  it.each([
    ['an unavailable provider, by reason', 'google-drive', { available: false, reason: 'missing-configuration' }, false, false, 'my.providerUnavailable.missingConfiguration'],
    ['an unsupported one', 'icloud', { available: false, reason: 'unsupported-platform' }, true, true, 'my.providerUnavailable.unsupportedPlatform'],
    ['another provider of a connected library', 'google-drive', { available: true }, true, false, 'my.providerUnavailable.disconnectToSwitch'],
    ['the connected one', 'icloud', { available: true }, true, true, 'my.icloudSyncDescription'],
    ['a provider of a library not yet connected', 'google-drive', { available: true }, false, false, 'my.googleSyncDescription'],
  ] as const)('describes %s', (_case, icon, availability, connected, selected, key) => {
    expect(cloudProviderDescriptionKey(icon, availability, connected, selected)).toBe(key);
  });
});
