import { type EditTiming, LOCAL_AUTOSAVE_TIMING } from './localSave';
import { RecoveryLane, type RecoveryPort } from './recoveryLane';

/** What an edit session reports: a change waits, a save runs, everything is stored, or the last save failed. */
export type EditSessionState = 'pending' | 'saving' | 'saved' | 'error';

/** Which failures a session retries, and how long it waits before each retry. */
export interface EditRetryPolicy {
  readonly delays: readonly number[];
  accepts(error: unknown): boolean;
}

/** What an edit session is built on: the save, its reports, retries, timing and the recovery copy. */
export interface EditSessionPorts<Value> {
  save(value: Value): Promise<void>;
  onState?(state: EditSessionState): void;
  onError?(error: unknown): void;
  retry?: EditRetryPolicy;
  timing?: EditTiming;
  sleep?(ms: number): Promise<void>;
  recovery?: RecoveryPort<Value>;
  /** How long after a failed save to try the newest value again on its own; undefined waits for the next change. */
  resumeAfter?(error: unknown): number | undefined;
}

const defaultSleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** How long a session waits before it writes a recovery copy that failed (a full disk, say) again. */
export const COPY_RETRY_MS = 2000;

/**
 * Saves the newest value of one editor shortly after the writer pauses, one save at a time and never an
 * older value after a newer one. While a value is not stored, a recovery copy of it is kept beside it.
 */
export class EditSession<Value> {
  private latest: Value | undefined;
  private revision = 0;
  private persistedRevision = 0;
  private queuedAt: number | null = null;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private running: Promise<void> | null = null;
  // The recovery copy of the newest value, settled (written or failed); a save waits for it.
  private copied: Promise<void> = Promise.resolve();
  private rewriteTimer: ReturnType<typeof setTimeout> | null = null;
  private disposed = false;
  private readonly timing: EditTiming;
  private readonly lane: RecoveryLane<Value> | null;

  constructor(private readonly ports: EditSessionPorts<Value>) {
    this.timing = ports.timing ?? LOCAL_AUTOSAVE_TIMING;
    this.lane = ports.recovery ? new RecoveryLane(ports.recovery) : null;
  }

  /** True while a scheduled value is not stored. */
  get dirty(): boolean {
    return this.revision !== this.persistedRevision;
  }

  /** Makes `value` the newest, keeps its recovery copy and starts the save timer; fails with "EDIT_SESSION_CLOSED" after `dispose`. */
  schedule(value: Value): void {
    if (this.disposed) throw new Error('EDIT_SESSION_CLOSED');
    this.latest = value;
    this.revision += 1;
    this.ports.onState?.('pending');
    this.keepCopy(value, this.revision);
    const now = Date.now();
    if (this.queuedAt === null) this.queuedAt = now;
    const delay = Math.min(this.timing.debounceMs, Math.max(0, this.timing.maxWaitMs - (now - this.queuedAt)));
    this.stopTimer();
    this.timer = setTimeout(() => {
      this.timer = null;
      this.flush().catch(() => undefined);
    }, delay);
  }

  // Queues the recovery copy of the value of `revision`. A failed copy is reported at once while its edits are
  // unsaved (a full disk must be told when it happens, not after a long save), and is written again a little
  // later for as long as it fails and the edits stay unsaved: meanwhile the value waits here, in memory.
  private keepCopy(value: Value, revision: number): void {
    if (this.lane === null) return;
    const written = this.lane.enqueue('write', value, revision);
    this.copied = written.catch(() => undefined);
    written.catch((error: unknown) => {
      if (this.persistedRevision >= revision || this.revision !== revision) return;
      this.ports.onError?.(error);
      this.stopRewrite();
      this.rewriteTimer = setTimeout(() => {
        this.rewriteTimer = null;
        if (!this.disposed && this.revision === revision && this.persistedRevision < revision) this.keepCopy(value, revision);
      }, COPY_RETRY_MS);
    });
  }

  /** Stores everything scheduled; joins a running flush, completes at once when clean, fails when a save fails. */
  flush(): Promise<void> {
    this.stopTimer();
    if (this.running !== null) return this.running;
    if (!this.dirty) return Promise.resolve();
    // Started after the assignment, so a port that flushes from inside a report joins this run. At the
    // end the timer of a value this run stored goes; a failed run leaves the next try to the next change.
    const run: Promise<void> = Promise.resolve()
      .then(() => this.saveWhileDirty())
      .then(
        () => this.settle(run, false),
        (error: unknown) => {
          this.settle(run, true);
          this.resumeLater(error);
          throw error;
        },
      );
    this.running = run;
    return run;
  }

  /** Stops the timer and refuses later schedules; a flush already running completes. */
  dispose(): void {
    this.disposed = true;
    this.stopTimer();
    this.stopRewrite();
  }

  private async saveWhileDirty(): Promise<void> {
    try {
      while (this.dirty) {
        const value = this.latest as Value;
        const revision = this.revision;
        this.queuedAt = null;
        this.ports.onState?.('saving');
        // The copy of this value (or a newer one) is written first, so the copy never holds less than what is
        // saved: a kill right after the save must not leave an older copy beside it.
        await this.copied;
        await this.store(value);
        this.persistedRevision = revision;
        if (!this.dirty) this.stopRewrite();
        // The copy goes once a save covers it; a copy of a newer value stays. The flush ends once the copy of the
        // last value is dropped: a window closed right after it must not leave a copy that the next start offers.
        const cleared = this.lane?.enqueue('clear', value, revision).catch(() => undefined);
        if (this.revision === revision) await cleared;
      }
      this.ports.onState?.('saved');
    } catch (error) {
      this.ports.onState?.('error');
      this.ports.onError?.(error);
      throw error;
    }
  }

  private async store(value: Value): Promise<void> {
    const retry = this.ports.retry;
    for (let attempt = 0; ; attempt += 1) {
      try {
        await this.ports.save(value);
        return;
      } catch (error) {
        const delay = retry?.delays[attempt];
        if (retry === undefined || delay === undefined || !retry.accepts(error)) throw error;
        await (this.ports.sleep ?? defaultSleep)(delay);
      }
    }
  }

  private settle(run: Promise<void>, failed: boolean): void {
    // A value scheduled after the last save of a successful run keeps its timer.
    if (failed || !this.dirty) this.stopTimer();
    if (this.running === run) this.running = null;
  }

  // A save that failed for a cause that passes without the writer (space freed) is tried again on its own, so
  // the text is stored even if nothing more is typed; a change meanwhile takes its own timer instead.
  private resumeLater(error: unknown): void {
    const delay = this.ports.resumeAfter?.(error);
    if (delay === undefined || this.disposed || !this.dirty || this.timer !== null) return;
    this.timer = setTimeout(() => {
      this.timer = null;
      this.flush().catch(() => undefined);
    }, delay);
  }

  private stopRewrite(): void {
    if (this.rewriteTimer !== null) clearTimeout(this.rewriteTimer);
    this.rewriteTimer = null;
  }

  private stopTimer(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }
}
