// Folds sync events into at most one queued run with the most important reason, debounced per reason and
// bounded by a maximum wait, and runs one synchronisation at a time under a time-out.

/** Why a sync is wanted, in rising priority. */
export type SyncReason = 'local-change' | 'foreground' | 'network-restored' | 'manual';

const PRIORITY: Record<SyncReason, number> = { 'local-change': 0, foreground: 1, 'network-restored': 2, manual: 3 };

/** Debounce per reason, the longest wait from the first queued event, and the limit of one run. */
export interface SyncScheduleConfig {
  readonly debounceMs: Readonly<Record<SyncReason, number>>;
  readonly maxWaitMs: number;
  readonly timeoutMs: number;
}

/** The application's schedule. */
export const APP_SYNC_SCHEDULE: SyncScheduleConfig = Object.freeze({
  debounceMs: Object.freeze({ 'local-change': 750, foreground: 250, 'network-restored': 1500, manual: 0 }),
  maxWaitMs: 3000,
  timeoutMs: 30_000,
});

/** How often a connected application in the foreground asks the cloud for changes. */
export const REMOTE_POLL_INTERVAL_MS = 30_000;

/** A run of the scheduler that did not finish within its time-out. */
export class SyncTimeoutError extends Error {
  override readonly name = 'SyncTimeoutError';

  constructor(readonly timeoutMs: number) {
    super(`Synchronization timed out after ${timeoutMs}ms`);
  }
}

function validate(config: SyncScheduleConfig): void {
  const nonNegative = (value: number) => Number.isFinite(value) && value >= 0;
  if (!Object.values(config.debounceMs).every(nonNegative)) throw new Error('Sync debounce durations must be non-negative');
  if (!nonNegative(config.maxWaitMs)) throw new Error('Sync maximum wait must be non-negative');
  if (!Number.isFinite(config.timeoutMs) || config.timeoutMs <= 0) throw new Error('Sync timeout must be positive');
}

/**
 * Runs `synchronize` for queued reasons, one run at a time. Automatic runs (from the debounce timer)
 * hand their failures to `onAutomaticError`; `runNow` gives the caller the drain's outcome.
 */
export class SyncScheduler<Result> {
  private disposed = false;
  private pending: SyncReason | undefined;
  private queuedAt: number | undefined;
  private timer: ReturnType<typeof setTimeout> | undefined;
  private draining: Promise<Result> | undefined;

  constructor(
    private readonly synchronize: (reason: SyncReason) => Promise<Result>,
    private readonly config: SyncScheduleConfig,
    private readonly onAutomaticError: (error: unknown) => void = () => {},
  ) {
    validate(config);
  }

  /** Queues a reason and, unless a drain is running, (re)arms the debounce timer. Ignored after `dispose`. */
  schedule(reason: SyncReason): void {
    if (this.disposed) return;
    this.queue(reason);
    if (this.draining === undefined) this.arm();
  }

  /** Queues a reason and drains at once; a running drain is joined and runs the reason after its current run. */
  runNow(reason: SyncReason = 'manual'): Promise<Result> {
    if (this.disposed) return Promise.reject(new Error('Sync scheduler is disposed'));
    this.queue(reason);
    this.cancelTimer();
    return this.drain();
  }

  /** Stops the scheduler: the pending reason is forgotten and the timer cancelled. */
  dispose(): void {
    this.disposed = true;
    this.pending = undefined;
    this.queuedAt = undefined;
    this.cancelTimer();
  }

  private queue(reason: SyncReason): void {
    if (this.pending === undefined || PRIORITY[reason] > PRIORITY[this.pending]) this.pending = reason;
    this.queuedAt ??= Date.now();
  }

  private arm(): void {
    this.cancelTimer();
    const debounce = this.config.debounceMs[this.pending ?? 'local-change'];
    const waited = this.queuedAt === undefined ? 0 : Date.now() - this.queuedAt;
    const delay = Math.min(debounce, Math.max(0, this.config.maxWaitMs - waited));
    this.timer = setTimeout(() => {
      this.timer = undefined;
      this.drain().catch(this.onAutomaticError);
    }, delay);
  }

  private cancelTimer(): void {
    if (this.timer !== undefined) clearTimeout(this.timer);
    this.timer = undefined;
  }

  private drain(): Promise<Result> {
    if (this.draining !== undefined) return this.draining;
    const run = async () => {
      let ran = false;
      let last: Result | undefined;
      while (this.pending !== undefined && !this.disposed) {
        const reason = this.pending;
        this.pending = undefined;
        this.queuedAt = undefined;
        last = await this.runWithTimeout(reason);
        ran = true;
      }
      if (!ran) throw new Error('No synchronization is queued');
      return last as Result;
    };
    const draining = run().finally(() => {
      this.draining = undefined;
      // A reason queued after the loop's last check would otherwise wait for the next event.
      if (this.pending !== undefined && !this.disposed) this.arm();
    });
    this.draining = draining;
    return draining;
  }

  // The synchronisation itself goes on after a time-out; its later outcome is ignored here.
  private runWithTimeout(reason: SyncReason): Promise<Result> {
    let running: Promise<Result>;
    try {
      running = this.synchronize(reason);
    } catch (error) {
      running = Promise.reject(error);
    }
    running.catch(() => {});
    let timer: ReturnType<typeof setTimeout> | undefined;
    const timedOut = new Promise<never>((_, reject) => {
      timer = setTimeout(() => reject(new SyncTimeoutError(this.config.timeoutMs)), this.config.timeoutMs);
    });
    return Promise.race([running, timedOut]).finally(() => clearTimeout(timer));
  }
}
