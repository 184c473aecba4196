/**
 * Where an edit session keeps the copy of a value that is not stored yet, and drops it once stored. `revision`
 * is the session's count of the value: a later value has a higher one.
 */
export interface RecoveryPort<Value> {
  write(value: Value, revision: number): Promise<void> | void;
  clear(value: Value, revision: number): Promise<void> | void;
}

/** What a recovery lane does with a value. */
export type RecoveryJobKind = 'write' | 'clear';

interface RecoveryJob<Value> {
  readonly kind: RecoveryJobKind;
  value: Value;
  revision: number;
  readonly completion: Promise<void>;
  readonly settle: { resolve(): void; reject(error: unknown): void };
}

/**
 * Runs the recovery writes and clears of one edit session one at a time, in queue order. A write queued
 * behind a waiting write takes that job's place, so a burst of edits writes the recovery copy once.
 */
export class RecoveryLane<Value> {
  private readonly waiting: RecoveryJob<Value>[] = [];
  private running = false;

  constructor(private readonly port: RecoveryPort<Value>) {}

  /** Queues a job for the value of `revision`; the completion settles with the port call that carries it out. */
  enqueue(kind: RecoveryJobKind, value: Value, revision = 0): Promise<void> {
    const last = this.waiting.at(-1);
    if (kind === 'write' && last?.kind === 'write') {
      last.value = value;
      last.revision = revision;
      return last.completion;
    }
    let settle!: RecoveryJob<Value>['settle'];
    const completion = new Promise<void>((resolve, reject) => {
      settle = { resolve, reject };
    });
    this.waiting.push({ kind, value, revision, completion, settle });
    void this.drain();
    return completion;
  }

  private async drain(): Promise<void> {
    if (this.running) return;
    this.running = true;
    try {
      for (let job = this.waiting.shift(); job !== undefined; job = this.waiting.shift()) {
        try {
          await this.port[job.kind](job.value, job.revision);
          job.settle.resolve();
        } catch (error) {
          job.settle.reject(error);
        }
      }
    } finally {
      this.running = false;
    }
  }
}
