// The check before every sync pass: may this library sync into this cloud account? The backend keeps
// one library per cloud account; the cloud's recovery record must name this library; and a change of
// account or record makes the next pass compare the whole cloud again.
import { ApiError } from '@/api';
import type { StringStore } from '@/storage';
import { SyncError } from '../errors';

/** The cloud kinds as the binding check names them. */
export type BindingKind = 'google_drive' | 'icloud';

/** What the check runs on, for one backend. */
export interface BindingValidatorEnvironment {
  verify(binding: { provider: BindingKind; providerAccountId: string }): Promise<void>;
  isAccepted(accountId: string): Promise<boolean>;
  readRecord(): Promise<Readonly<Record<string, unknown>> | undefined>;
  getStoredIdentity(): Promise<{ readonly id: string } | null | undefined>;
  bindExisting(accountId: string): Promise<void>;
  readonly preferences: StringStore;
  resetSyncBaseline(identityId: string): Promise<void>;
}

const mismatch = (message: string) => new SyncError('account-mismatch', message);
const RECONNECT = 'Reconnect the cloud account for this library';

/** The validator installed as the controller's connection check. */
export function createLibraryBindingValidator(kind: BindingKind, environment: BindingValidatorEnvironment): (accountId: string) => Promise<void> {
  const namesLibrary = (record: Readonly<Record<string, unknown>> | undefined, id: string) => record !== undefined && record.userId === id && record.libraryId === id;
  return async (accountId) => {
    const binding = { provider: kind, providerAccountId: accountId };
    try {
      await environment.verify(binding);
    } catch (error) {
      if (!(error instanceof ApiError) || error.status !== 409) throw error;
      // Another library holds the account, unless the cloud's own record says it is this one.
      const identity = await environment.getStoredIdentity();
      const record = (await environment.isAccepted(accountId)) ? await environment.readRecord() : undefined;
      if (!identity || !namesLibrary(record, identity.id)) throw mismatch(RECONNECT);
      await environment.bindExisting(accountId);
      try {
        await environment.verify(binding);
      } catch (again) {
        if (again instanceof ApiError && again.status === 409) throw mismatch('This cloud account belongs to another library');
        throw again;
      }
    }
    if (!(await environment.isAccepted(accountId))) throw mismatch('Connect this drive and choose how to import its contents');
    const identity = await environment.getStoredIdentity();
    const record = await environment.readRecord();
    if (!identity || (kind === 'icloud' && !namesLibrary(record, identity.id))) throw mismatch(RECONNECT);
    const key = `sync.cloud-baseline:${identity.id}`;
    const baseline = JSON.stringify([kind, accountId, typeof record?.createdAt === 'string' ? record.createdAt : null]);
    if ((await environment.preferences.get(key)) !== baseline) {
      await environment.resetSyncBaseline(identity.id);
      await environment.preferences.set(key, baseline);
    }
  };
}
