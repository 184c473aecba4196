import { check, hasNoDuplicates, isCount, isFilledText, isNonEmptyText, isRecord } from './checks';

/** Where a document's manuscript stands in its numbered versions. */
export interface ManuscriptState {
  readonly manuscriptId: string;
  readonly stage: number;
  readonly name?: string;
  readonly basedOnVersionId?: string;
  readonly archivedNames?: Readonly<Record<string, string>>;
}

/** A document as the content store takes and returns it. */
export interface DocumentRecord {
  readonly id: string;
  readonly bookId: string;
  readonly title: string;
  readonly body: string;
  readonly imageAttachmentIds: readonly string[];
  readonly blockLengths?: readonly number[];
  readonly manuscript?: ManuscriptState;
  readonly createdAt: string;
  readonly updatedAt: string;
  /** Present (2) only in results, when the stored record carries an editor draft. */
  readonly editorVersion?: 2;
}

/** Prefix of manuscript snapshot ids, which editable documents may never use. */
export const SNAPSHOT_ID_PREFIX = 'snapshot:';

const MAX_MANUSCRIPT_NAME_UNITS = 100;

/** True for a non-blank name of at most 100 UTF-16 code units. */
export function isManuscriptName(value: unknown): value is string {
  return isFilledText(value) && value.length <= MAX_MANUSCRIPT_NAME_UNITS;
}

/** Checks a manuscript state; throws "Invalid manuscript state". */
export function assertManuscriptState(state: unknown): asserts state is ManuscriptState {
  const valid =
    isRecord(state) &&
    isFilledText(state.manuscriptId) &&
    isCount(state.stage) &&
    (state.name === undefined || isManuscriptName(state.name)) &&
    (state.basedOnVersionId === undefined || isNonEmptyText(state.basedOnVersionId)) &&
    (state.archivedNames === undefined ||
      (isRecord(state.archivedNames) &&
        Object.entries(state.archivedNames).every(
          ([id, name]) => id.startsWith(SNAPSHOT_ID_PREFIX) && isManuscriptName(name),
        )));
  check(valid, 'Invalid manuscript state');
}

/** Checks a document before it is written; the first broken rule throws. */
export function assertDocument(document: DocumentRecord): void {
  if (document.manuscript !== undefined) assertManuscriptState(document.manuscript);
  check(isFilledText(document.id), 'Document id is required');
  check(!document.id.startsWith(SNAPSHOT_ID_PREFIX), 'Snapshot IDs cannot be used for editable documents');
  check(isFilledText(document.bookId), 'Every document must belong to a book');
  check(isNonEmptyText(document.createdAt) && isNonEmptyText(document.updatedAt), 'Document timestamps are required');
  // A reference list that is not a list cannot be shown to be free of repeats.
  const ids: unknown = document.imageAttachmentIds;
  check(Array.isArray(ids) && hasNoDuplicates(ids), 'Document attachment references must be unique');
}

/** Payload of a "documents.document/v1" record (the key order feeds the content hash). */
export interface DocumentPayload<Draft = unknown> {
  editorV2?: Draft;
  bookId: string;
  title: string;
  body: string;
  imageAttachmentIds: readonly string[];
  blockLengths?: readonly number[];
  manuscript?: ManuscriptState;
}

/** Document payload of a save; `editorV2` leads when the editor wrote the document. */
export function documentPayload<Draft>(document: DocumentRecord, editorV2?: Draft): DocumentPayload<Draft> {
  return {
    ...(editorV2 !== undefined ? { editorV2 } : {}),
    bookId: document.bookId,
    title: document.title,
    body: document.body,
    imageAttachmentIds: document.imageAttachmentIds,
    ...(document.blockLengths !== undefined ? { blockLengths: document.blockLengths } : {}),
    ...(document.manuscript !== undefined ? { manuscript: document.manuscript } : {}),
  };
}

/** Document payload rebuilt for a restore: book, title, body and images only. */
export function restoredDocumentPayload(document: DocumentRecord): DocumentPayload<never> {
  return {
    bookId: document.bookId,
    title: document.title,
    body: document.body,
    imageAttachmentIds: document.imageAttachmentIds,
  };
}
