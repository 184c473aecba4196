import { EditSession } from './editSession';
import { LOCAL_AUTOSAVE_TIMING, LOCAL_SAVE_RETRY_DELAYS_MS, isRetryableLocalSaveError, localSaveResume } from './localSave';

/** The recovery copy of a per-document autosave, told which document each value belongs to. */
export interface DocumentRecoveryPort<Value> {
  write(id: string, value: Value): Promise<void> | void;
  clear(id: string, value: Value): Promise<void> | void;
}

/**
 * Autosave of many documents: one edit session per document id with the local timing, made at the first
 * schedule of the id, that retries transient database failures after 1, 3 and 10 seconds.
 */
export class DocumentAutosave<Value> {
  private readonly sessions = new Map<string, EditSession<Value>>();

  constructor(
    private readonly save: (id: string, value: Value) => Promise<void>,
    private readonly onError?: (error: unknown, id: string) => void,
    private readonly sleep?: (ms: number) => Promise<void>,
    private readonly recovery?: DocumentRecoveryPort<Value>,
  ) {}

  /** Schedules `value` as the newest of document `id`. */
  schedule(id: string, value: Value): void {
    this.session(id).schedule(value);
  }

  /** Stores everything scheduled for `id`; an id never scheduled completes at once. */
  flush(id: string): Promise<void> {
    return this.sessions.get(id)?.flush() ?? Promise.resolve();
  }

  /** Disposes and forgets every session; flushes already running complete. */
  dispose(): void {
    for (const session of this.sessions.values()) session.dispose();
    this.sessions.clear();
  }

  private session(id: string): EditSession<Value> {
    let session = this.sessions.get(id);
    if (session === undefined) {
      const recovery = this.recovery;
      session = new EditSession<Value>({
        save: (value) => this.save(id, value),
        onError: this.onError && ((error) => this.onError?.(error, id)),
        retry: { delays: LOCAL_SAVE_RETRY_DELAYS_MS, accepts: isRetryableLocalSaveError },
        timing: LOCAL_AUTOSAVE_TIMING,
        resumeAfter: localSaveResume,
        sleep: this.sleep,
        recovery: recovery && {
          write: (value) => recovery.write(id, value),
          clear: (value) => recovery.clear(id, value),
        },
      });
      this.sessions.set(id, session);
    }
    return session;
  }
}
