import { type DocumentRecord, assertDocument } from '@/records';
import { isNonEmptyText, isParseableTime, isRecord } from '@/records/checks';
import { type DraftProseSnapshot, isDraftRevision } from './editorDraft';
import { ensure } from './editorErrors';

/** The unsaved state of one editing session, kept so that it can be offered after a crash. */
export interface EditorV2Recovery {
  readonly sessionId: string;
  readonly documentId: string;
  readonly baseRevision: number;
  readonly createdAt: string;
  readonly snapshot: DraftProseSnapshot;
  readonly document: DocumentRecord;
}

/** Checks a recovery record, then its document by the document check. */
export function assertEditorV2Recovery(recovery: unknown): asserts recovery is EditorV2Recovery {
  ensure(
    isRecord(recovery) &&
      isNonEmptyText(recovery.sessionId) &&
      isRecord(recovery.document) &&
      recovery.documentId === recovery.document.id &&
      isDraftRevision(recovery.baseRevision) &&
      isParseableTime(recovery.createdAt) &&
      recovery.snapshot !== undefined &&
      recovery.snapshot !== null,
    'INVALID_EDITOR_V2_RECOVERY',
  );
  assertDocument(recovery.document as unknown as DocumentRecord);
}

/** The fields of a recovery's document that are not written from its snapshot. */
export type RecoveryFields = Omit<DocumentRecord, 'body' | 'blockLengths' | 'imageAttachmentIds'>;

/**
 * A recovery as the editor keeps it while the writer types: its snapshot and the document's other fields. The
 * body, its block lengths and pictures are written from the snapshot when the copy is read, so a copy neither
 * waits for the projection of a long document nor stores its text twice.
 */
export interface EditorV2RecoveryCopy {
  readonly sessionId: string;
  readonly documentId: string;
  readonly baseRevision: number;
  readonly createdAt: string;
  readonly snapshot: DraftProseSnapshot;
  readonly fields: RecoveryFields;
}

/** True for a copy, false for a recovery with its document. */
export function isRecoveryCopy(recovery: EditorV2Recovery | EditorV2RecoveryCopy): recovery is EditorV2RecoveryCopy {
  return !('document' in recovery);
}

/** Checks a copy as `assertEditorV2Recovery` checks a recovery, but for the parts written from the snapshot. */
export function assertEditorV2RecoveryCopy(copy: unknown): asserts copy is EditorV2RecoveryCopy {
  ensure(isRecord(copy) && isRecord(copy.fields) && !('document' in copy), 'INVALID_EDITOR_V2_RECOVERY');
  const { fields, ...recovery } = copy;
  assertEditorV2Recovery({ ...recovery, document: { ...fields, body: '', imageAttachmentIds: [] } });
}
