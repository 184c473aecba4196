import { check, hasNoDuplicates, isCount, isNonEmptyText, isParseableTime, isRecord } from './checks';
import { SNAPSHOT_ID_PREFIX, assertManuscriptState, isManuscriptName } from './document';

/** The editor's stored document: schema version, revision and the document tree. */
export interface ProseSnapshotLike {
  readonly schemaVersion: 1;
  readonly revision: number;
  readonly doc: { readonly type: 'doc'; readonly content: readonly unknown[]; readonly [key: string]: unknown };
}

/** An immutable archived version of a document. Field order is the payload's key order. */
export interface ManuscriptSnapshot {
  readonly prose?: ProseSnapshotLike;
  readonly id: string;
  readonly documentId: string;
  readonly manuscriptId: string;
  readonly stage: number;
  readonly name?: string;
  readonly parentVersionId?: string;
  readonly title: string;
  readonly body: string;
  readonly imageAttachmentIds: readonly string[];
  readonly blockLengths?: readonly number[];
  readonly createdAt: string;
}

function validProse(prose: unknown): boolean {
  if (prose === undefined) return true;
  return (
    isRecord(prose) &&
    prose.schemaVersion === 1 &&
    isCount(prose.revision) &&
    isRecord(prose.doc) &&
    prose.doc.type === 'doc' &&
    Array.isArray(prose.doc.content)
  );
}

function validFields(snapshot: Record<string, unknown>): boolean {
  const { id, documentId, name, parentVersionId, title, body, imageAttachmentIds: images, blockLengths } = snapshot;
  return (
    typeof id === 'string' &&
    id.startsWith(SNAPSHOT_ID_PREFIX) &&
    isNonEmptyText(documentId) &&
    (name === undefined || isManuscriptName(name)) &&
    (parentVersionId === undefined || isNonEmptyText(parentVersionId)) &&
    typeof title === 'string' &&
    typeof body === 'string' &&
    Array.isArray(images) &&
    images.every(isNonEmptyText) &&
    hasNoDuplicates(images) &&
    (blockLengths === undefined || (Array.isArray(blockLengths) && blockLengths.every(isCount))) &&
    isParseableTime(snapshot.createdAt)
  );
}

/** Checks a snapshot: its prose part, then its other fields, then its manuscript id and stage. */
export function assertManuscriptSnapshot(snapshot: unknown): asserts snapshot is ManuscriptSnapshot {
  check(isRecord(snapshot) && validProse(snapshot.prose), 'Invalid manuscript snapshot');
  check(validFields(snapshot), 'Invalid manuscript snapshot');
  assertManuscriptState({ manuscriptId: snapshot.manuscriptId, stage: snapshot.stage });
}

function comparedFields(snapshot: ManuscriptSnapshot): string {
  return JSON.stringify([
    snapshot.id,
    snapshot.documentId,
    snapshot.manuscriptId,
    snapshot.stage,
    snapshot.name ?? null,
    snapshot.parentVersionId ?? null,
    snapshot.title,
    snapshot.body,
    snapshot.prose ?? null,
    snapshot.imageAttachmentIds,
    snapshot.blockLengths ?? null,
    snapshot.createdAt,
  ]);
}

/** True when two snapshots agree on every compared field (the prose by its JSON text). */
export function sameManuscriptSnapshot(a: ManuscriptSnapshot, b: ManuscriptSnapshot): boolean {
  return comparedFields(a) === comparedFields(b);
}

/** Payload of a "documents.snapshot/v1" record, keys in the order the content hash is taken over. */
export function manuscriptSnapshotPayload(snapshot: ManuscriptSnapshot): ManuscriptSnapshot {
  return {
    ...(snapshot.prose !== undefined ? { prose: snapshot.prose } : {}),
    id: snapshot.id,
    documentId: snapshot.documentId,
    manuscriptId: snapshot.manuscriptId,
    stage: snapshot.stage,
    ...(snapshot.name !== undefined ? { name: snapshot.name } : {}),
    ...(snapshot.parentVersionId !== undefined ? { parentVersionId: snapshot.parentVersionId } : {}),
    title: snapshot.title,
    body: snapshot.body,
    imageAttachmentIds: snapshot.imageAttachmentIds,
    ...(snapshot.blockLengths !== undefined ? { blockLengths: snapshot.blockLengths } : {}),
    createdAt: snapshot.createdAt,
  };
}
