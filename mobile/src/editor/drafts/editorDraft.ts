import { type DocumentRecord, assertDocument } from '@/records';
import { isRecord } from '@/records/checks';
import { ensure } from './editorErrors';

/**
 * The parts of the editor's prose snapshot that drafts and form saves read. Wider than the prose module's
 * `ProseSnapshot`: a stored draft may come from another schema version (its reader checks that), so only
 * the shape this module relies on is promised here.
 */
export interface DraftProseSnapshot {
  readonly schemaVersion: number;
  readonly revision: number;
  readonly doc: {
    readonly type: string;
    readonly attrs?: { readonly template?: unknown; readonly annotations?: unknown; readonly [key: string]: unknown };
    readonly content: readonly unknown[];
    readonly [key: string]: unknown;
  };
}

/** The record kept beside a document that the prose editor works on. */
export interface EditorV2Draft {
  readonly schemaVersion: 1;
  readonly documentId: string;
  readonly sourceDocumentId?: string;
  readonly revision: number;
  readonly minReaderVersion: 1 | 2;
  readonly minWriterVersion: 1 | 2;
  readonly published?: true;
  readonly original: DocumentRecord;
  readonly originalHash: string;
  readonly snapshot: DraftProseSnapshot;
  readonly document?: DocumentRecord;
}

const SUPPORTED_VERSIONS: readonly unknown[] = [1, 2];
const SHA256_HEX = /^[0-9a-f]{64}$/;

/** True for a whole number from 1 to 2^53 - 1. */
export function isDraftRevision(value: unknown): value is number {
  return Number.isSafeInteger(value) && (value as number) >= 1;
}

/**
 * Checks a draft's shape: its versions, its documents (by the document check) and every rule of
 * the record. It neither reads the snapshot nor recomputes the hash.
 */
export function assertEditorV2Draft(draft: unknown): asserts draft is EditorV2Draft {
  ensure(
    isRecord(draft) &&
      draft.schemaVersion === 1 &&
      SUPPORTED_VERSIONS.includes(draft.minReaderVersion) &&
      SUPPORTED_VERSIONS.includes(draft.minWriterVersion),
    'UNSUPPORTED_EDITOR_V2_DRAFT',
  );
  const { original, document, published, documentId } = draft;
  ensure(isRecord(original), 'INVALID_EDITOR_V2_DRAFT');
  assertDocument(original as unknown as DocumentRecord);
  if (document !== undefined) {
    ensure(isRecord(document), 'INVALID_EDITOR_V2_DRAFT');
    assertDocument(document as unknown as DocumentRecord);
    ensure(document.id === documentId, 'INVALID_EDITOR_V2_DRAFT');
  }
  const fullyPublished = document !== undefined && draft.minReaderVersion === 2 && draft.minWriterVersion === 2;
  ensure(
    (published === undefined || published === true) &&
      (published !== true || fullyPublished) &&
      typeof documentId === 'string' &&
      documentId !== '' &&
      original.id === (draft.sourceDocumentId !== undefined ? draft.sourceDocumentId : documentId) &&
      typeof original.body === 'string' &&
      isDraftRevision(draft.revision) &&
      typeof draft.originalHash === 'string' &&
      SHA256_HEX.test(draft.originalHash) &&
      draft.snapshot !== undefined &&
      draft.snapshot !== null,
    'INVALID_EDITOR_V2_DRAFT',
  );
}
