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
