/** Where the surface's latest changes are: stored, waiting, being stored, or failed. */
export type CheckpointStatus = 'saved' | 'pending' | 'saving' | 'error';

/** Most time between a first change and its checkpoint; further typing does not push it back. */
export const CHECKPOINT_DELAY_MS = 600;

/** Quiet time after the last scroll or change before the position is reported. */
export const POSITION_REPORT_DELAY_MS = 250;

/** A checkpoint status kept outside React state: a change renders only the components that subscribe to it. */
export class CheckpointStatusStore {
  private status: CheckpointStatus = 'saved';
  private readonly listeners = new Set<() => void>();

  readonly get = (): CheckpointStatus => this.status;

  readonly set = (status: CheckpointStatus): void => {
    if (status === this.status) return;
    this.status = status;
    for (const listener of [...this.listeners]) listener();
  };

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };
}
