// Autosave of every editor: the edit session with its recovery lane, the per-document autosave, the recovery
// buffer of structured documents and the form document controller built on them.
export {
  LOCAL_AUTOSAVE_TIMING, LOCAL_SAVE_RETRY_DELAYS_MS, SPACE_RETRY_MS, isRetryableLocalSaveError, localSaveResume, type EditTiming,
} from './localSave';
export { RecoveryLane, type RecoveryPort, type RecoveryJobKind } from './recoveryLane';
export { EditSession, type EditSessionPorts, type EditSessionState, type EditRetryPolicy } from './editSession';
export { DocumentAutosave, type DocumentRecoveryPort } from './documentAutosave';
export { DOCUMENT_RECOVERY_PREFIX, DocumentRecoveryBuffer, documentRecoveryBuffer } from './documentRecoveryBuffer';
export {
  modelAdapter, type FormChange, type KeepCopy, type FormDocumentStore, type FormModelAdapter, type FormModelBase,
} from './modelAdapter';
export { FormDocumentController, type FormDocumentPorts, type FormDocumentState } from './formDocument';
export { useFormDocument, type FormDocument } from './useFormDocument';
