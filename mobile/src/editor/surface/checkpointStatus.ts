/** Where the surface's latest changes are: stored, waiting, being stored, or failed. */
export type CheckpointStatus = 'saved' | 'pending' | 'saving' | 'error';

/** Most time between a first change and its checkpoint; further typing does not push it back. */
export const CHECKPOINT_DELAY_MS = 600;

/** Quiet time after the last scroll or change before the position is reported. */
export const POSITION_REPORT_DELAY_MS = 250;
