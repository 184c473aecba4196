import type { EditSessionState } from '@/editor/autosave';
import type { CheckpointStatus } from '@/editor/surface';

/** The save state the writer sees: an error on either side wins; else the surface's while the draft is stored. */
export function combinedSaveState(phase: EditSessionState, surface: CheckpointStatus): CheckpointStatus {
  if (phase === 'error' || surface === 'error') return 'error';
  if (phase === 'saved') return surface;
  return phase === 'saving' ? 'saving' : 'pending';
}

/** The catalogue key of a save state's label; a failure for want of space says so. */
export function saveLabelKey(state: CheckpointStatus, storageFull = false): string {
  if (storageFull) return 'errors.storage.full';
  if (state === 'error') return 'editorV2Draft.readError';
  return state === 'saved' ? 'reading.saved' : 'reading.saving';
}
