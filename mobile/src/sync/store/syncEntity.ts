import { isRecord } from '@/records/checks';

/** The highest envelope schema version the local store accepts. */
export const SYNC_SCHEMA_VERSION = 2;

/** The record kinds of the library, by the content they carry. */
export const SYNC_KINDS = {
  book: 'library.book/v1',
  document: 'documents.document/v1',
  snapshot: 'documents.snapshot/v1',
  attachment: 'attachments.image/v1',
  preferences: 'user-preferences/v1',
  proseState: 'documents.prose-state/v1',
  proseBackup: 'documents.prose-backup/v1',
} as const;

/** Entity id of the one preferences record of a library. */
export const PREFERENCES_ENTITY_ID = 'user-preferences';

/** Prefix of the ids of manuscript snapshots, which only snapshot records may use. */
export const SNAPSHOT_ENTITY_PREFIX = 'snapshot:';

/** The provider-neutral envelope of one version of a library entity. */
export interface SyncEntity {
  readonly schemaVersion: number;
  readonly entityId: string;
  readonly entityType: string;
  readonly revision: number;
  readonly changeId: string;
  readonly deviceId: string;
  readonly createdAt: string;
  readonly updatedAt: string;
  readonly contentHash: string;
  /** Present when this version is a deletion; the payload is still carried. */
  readonly deletedAt?: string;
  readonly payload?: unknown;
}

/** A sync record as the local store keeps it: the envelope and where it stands against the provider. */
export interface StoredSyncRecord {
  readonly entity: SyncEntity;
  /** A local change that the provider has not acknowledged yet. */
  readonly pending: boolean;
  /** For a pending change: the provider version it was made over. */
  readonly baseProviderVersion?: string;
  /** The provider version last seen in agreement with the local row. */
  readonly acknowledgedProviderVersion?: string;
}

/** A version an entity went through before a stored version: its change id, content hash and provider version. */
export interface RemoteAncestor {
  readonly changeId: string;
  readonly contentHash: string;
  readonly providerVersion?: string;
}

/** One stored version of an entity as a provider hands it over. */
export interface RemoteSyncChange {
  readonly entity: SyncEntity;
  readonly providerVersion: string;
  readonly baseProviderVersion?: string;
  /**
   * The versions this one was written over, nearest first, as far as the provider keeps them: a version
   * whose change or content is among them is already contained in this one.
   */
  readonly ancestors?: readonly RemoteAncestor[];
}

/** What the caller of `applyRemote` or `resolveConflict` saw locally: a change id, or null for no record. */
export interface SyncExpectation {
  readonly changeId: string | null;
}

/** The outcome of a conflict the engine decided: the version that keeps the id and the copy of the loser. */
export interface ConflictResolution {
  /** The local change id the caller saw (null for none); when given, it must still be the stored one. */
  readonly expectedChangeId?: string | null;
  readonly originalEntityId: string;
  readonly canonical: SyncEntity;
  readonly canonicalSource: 'local' | 'remote';
  /** The losing version, still under the original id. */
  readonly conflict: SyncEntity;
  /** The entity id the losing version is copied to. */
  readonly conflictId: string;
  /** The remote provider version involved. */
  readonly providerVersion: string;
}

/** The bytes of an attachment with their manifest. */
export interface AttachmentBlob {
  readonly contentHash: string;
  readonly mimeType: string;
  readonly byteSize: number;
  readonly bytes: Uint8Array;
}

/** True when the envelope belongs to the prose editor: schema 2 or more, or a payload carrying a draft. */
export function carriesEditorDraft(entity: SyncEntity): boolean {
  return entity.schemaVersion >= 2 || (isRecord(entity.payload) && entity.payload.editorV2 !== undefined);
}

/** True when the envelope is a deletion. */
export function isDeletedEntity(entity: SyncEntity): boolean {
  return entity.deletedAt !== undefined;
}
