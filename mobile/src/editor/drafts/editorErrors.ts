/** Error codes of editor drafts, recoveries and form saves; each error's message is its code. */
export const EDITOR_V2_ERRORS = [
  'UNSUPPORTED_EDITOR_V2_DRAFT',
  'INVALID_EDITOR_V2_DRAFT',
  'INVALID_EDITOR_V2_RECOVERY',
  'EDITOR_V2_STORAGE_UNAVAILABLE',
  'DOCUMENT_EDIT_CONFLICT',
  'INVALID_EDITOR_V2_TEMPLATE',
  'EDITOR_V2_PROSE_EDIT_REQUIRES_SURFACE',
  'EDITOR_V2_DRAFT_CONFLICT',
  'EDITOR_V2_BACKUP_CHANGED',
  'INVALID_EDITOR_V2_PROJECTION',
  'INVALID_EDITOR_V2_BACKUP',
  'EDITOR_V2_IMPORT_REQUIRED',
  'EDITOR_V2_ADOPTION_REQUIRED',
  'EDITOR_V2_RECOVERY_UNAVAILABLE',
  'EDITOR_V2_WRITER_REQUIRED',
] as const;

/** One of the editor's error codes. */
export type EditorV2ErrorCode = (typeof EDITOR_V2_ERRORS)[number];

/** Throws a plain error whose message is the code when the condition does not hold. */
export function ensure(condition: boolean, code: EditorV2ErrorCode): asserts condition {
  if (!condition) throw new Error(code);
}
