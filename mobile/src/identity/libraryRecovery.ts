// Library recovery: the record a cloud keeps of the library it holds, the secret in it, and the
// service that creates, re-binds or restores a library from it.
import { createUuid } from '@/storage/randomness';
import { translatedError } from './identityMessages';
import type { LibraryIdentity } from './libraryIdentity';
import type { StringStore } from '@/storage';

/** Version of the recovery record. */
export const LIBRARY_RECOVERY_VERSION = 1;
/** The library code of the administrator library. */
export const ADMINISTRATOR_LIBRARY_CODE = '52803164';
const MINIMUM_SECRET_LENGTH = 43;

/** A cloud the recovery record can live in. */
export type RecoveryProvider = 'icloud' | 'google-drive';

/** The recovery record as the cloud keeps it. */
export interface LibraryRecoveryRecord {
  readonly version: 1;
  readonly userId: string;
  readonly displayUid: string;
  readonly libraryId: string;
  readonly provider: RecoveryProvider;
  readonly recoverySecret: string;
  readonly createdAt: string;
}

/** Where a provider keeps its one recovery record. */
export interface LibraryRecoveryStore {
  readLibraryRecovery(): Promise<Readonly<Record<string, unknown>> | undefined>;
  writeLibraryRecovery(record: Readonly<Record<string, unknown>>): Promise<void>;
}

/** The identity client functions the recovery service uses. */
export interface RecoveryIdentityClient {
  bootstrap(): Promise<LibraryIdentity>;
  getStoredIdentity(): Promise<LibraryIdentity | null>;
  hasSession?(): Promise<boolean>;
  bindRecovery(provider: RecoveryProvider, providerAccountId: string, secret: string): Promise<void>;
  restore(record: LibraryRecoveryRecord, providerAccountId: string): Promise<LibraryIdentity>;
}

/** Makes recovery secrets: two UUIDs without their hyphens, 64 lower-case hex characters. */
export const recoverySecretFactory = {
  create: (): string => `${createUuid()}${createUuid()}`.replaceAll('-', ''),
};

/** The record when it is one this provider may hold; otherwise the mismatch failure. */
export function validateEnvelope(provider: RecoveryProvider, record: Readonly<Record<string, unknown>>): LibraryRecoveryRecord {
  const { version, userId, libraryId, recoverySecret } = record;
  const valid = version === LIBRARY_RECOVERY_VERSION && record.provider === provider && typeof userId === 'string' && userId !== ''
    && userId === libraryId && typeof recoverySecret === 'string' && recoverySecret.length >= MINIMUM_SECRET_LENGTH;
  if (!valid) throw translatedError('appMessages.message165');
  return record as unknown as LibraryRecoveryRecord;
}

const draftKey = (identityId: string, provider: RecoveryProvider, accountId: string) =>
  `identity.recovery-draft:${identityId}:${provider}:${accountId}`;

function memoryDrafts(): StringStore {
  const entries = new Map<string, string>();
  return {
    get: async (key) => entries.get(key) ?? null,
    set: async (key, value) => { entries.set(key, value); },
    remove: async (key) => { entries.delete(key); },
  };
}

/** Decides between creating, re-binding and restoring a library for a cloud account. */
export class LibraryRecoveryService {
  private readonly drafts: StringStore;

  constructor(
    private readonly client: RecoveryIdentityClient,
    private readonly secrets: { create(): string } = recoverySecretFactory,
    private readonly clock: () => Date = () => new Date(),
    drafts?: StringStore,
  ) {
    this.drafts = drafts ?? memoryDrafts();
  }

  /** The identity of this cloud account's library: created, re-bound or restored. */
  async connect(
    provider: RecoveryProvider,
    accountId: string,
    store: LibraryRecoveryStore,
    restore: (record: LibraryRecoveryRecord, accountId: string) => Promise<LibraryIdentity> = (record, id) => this.client.restore(record, id),
    requireExisting = false,
  ): Promise<LibraryIdentity> {
    const found = await store.readLibraryRecovery();
    if (found === undefined) {
      if (requireExisting) throw translatedError('appMessages.message218');
      return this.create(provider, accountId, store);
    }
    const record = validateEnvelope(provider, found);
    const stored = await this.client.getStoredIdentity();
    if (stored?.role === 'admin' && record.userId !== stored.id) throw translatedError('account.admin.cloudConflict');
    const hasSession = this.client.hasSession === undefined ? true : await this.client.hasSession();
    if (stored?.id === record.userId && hasSession) return this.bindExisting(provider, accountId, store);
    return restore(record, accountId);
  }

  /** Writes a new record for this device's library; refused when the cloud already holds one. */
  async create(provider: RecoveryProvider, accountId: string, store: LibraryRecoveryStore): Promise<LibraryIdentity> {
    if ((await store.readLibraryRecovery()) !== undefined) throw translatedError('appMessages.message216');
    const identity = await this.client.bootstrap();
    const key = draftKey(identity.id, provider, accountId);
    // A retry after a crash between binding and writing reuses the bound secret.
    const secret = await this.drafts.get(key) ?? this.secrets.create();
    await this.drafts.set(key, secret);
    await this.client.bindRecovery(provider, accountId, secret);
    const record: LibraryRecoveryRecord = {
      version: LIBRARY_RECOVERY_VERSION, userId: identity.id, displayUid: identity.displayUid, libraryId: identity.id,
      provider, recoverySecret: secret, createdAt: this.clock().toISOString(),
    };
    await store.writeLibraryRecovery({ ...record });
    await this.drafts.remove(key);
    return { ...identity, status: 'active' };
  }

  /** Restores the library the cloud's record names. */
  async restore(provider: RecoveryProvider, accountId: string, store: LibraryRecoveryStore): Promise<LibraryIdentity> {
    const found = await store.readLibraryRecovery();
    if (found === undefined) throw translatedError('appMessages.message218');
    return this.client.restore(validateEnvelope(provider, found), accountId);
  }

  /** Binds the record's secret again for this device's own library. */
  async bindExisting(provider: RecoveryProvider, accountId: string, store: LibraryRecoveryStore): Promise<LibraryIdentity> {
    const identity = await this.client.bootstrap();
    const found = await store.readLibraryRecovery();
    if (found === undefined || found.provider !== provider || found.libraryId !== identity.id || found.userId !== identity.id) {
      throw translatedError('appMessages.message216');
    }
    const record = validateEnvelope(provider, found);
    await this.client.bindRecovery(provider, accountId, record.recoverySecret);
    return identity;
  }
}
