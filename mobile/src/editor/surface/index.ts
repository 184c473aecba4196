// The editor surface: where the writer types, checkpointed to its host.
export { default as ProseSurface } from './ProseSurface';
export { ProseDocumentHeader } from './ProseDocumentHeader';
export { CHECKPOINT_DELAY_MS, CheckpointStatusStore, POSITION_REPORT_DELAY_MS, type CheckpointStatus } from './checkpointStatus';
export { SurfaceCommands, CAPTURE_LIMIT, PROCESSED_LIMIT } from './surfaceCommands';
export { runWritingAction, DIALOG_ACTIONS } from './writingActions';
export { activeMarks } from './toolState';
export { pasteChoice, type PasteChoice, type PasteOffer } from './pasteChoice';
export type {
  DocumentHeading, SurfaceCapture, SurfaceInputs, SurfaceTypography, WritingCommand, WritingCommandKind, WritingCommandResult,
} from './surfaceInputs';
