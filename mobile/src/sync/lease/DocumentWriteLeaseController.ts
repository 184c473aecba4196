// One device's hold on a document's write lease: acquire (waiting while another device holds it), keep
// it alive with heartbeats while an operation runs, release it at the end.
import { SyncError } from '../errors';
import type { DocumentWriteLeaseGateway } from './HttpDocumentWriteLeaseGateway';
import { type LeaseClock, abortable, deadlineSignal, systemLeaseClock } from './leaseClock';

/** How long heartbeats are apart. */
export const LEASE_HEARTBEAT_PERIOD_MS = 10_000;

/**
 * Bounds of the waits around a lease. A lease held elsewhere must not stall sync or a disconnect for
 * good, so the wait for it has a limit on attempts and on time, and each request a time limit.
 */
export interface LeaseLimits {
  /** Acquire requests before giving up. */
  readonly maxAttempts: number;
  /** Longest wait for the lease (and, in the coordinator, for the device's own lock). */
  readonly waitTimeoutMs: number;
  /** Longest wait for one heartbeat or release answer. */
  readonly requestTimeoutMs: number;
}

/** Limits that end every wait well before the scheduler's and the disconnect's own 30000 ms. */
export const DEFAULT_LEASE_LIMITS: LeaseLimits = Object.freeze({ maxAttempts: 24, waitTimeoutMs: 12_000, requestTimeoutMs: 8000 });

const clampWait = (milliseconds: number) => Math.min(1000, Math.max(100, milliseconds));

/** The failure of a wait for the lease that ran out of attempts or time; the controller retries it. */
export function leaseBusyError(retryAfterMs?: number): SyncError {
  return new SyncError('provider-unavailable', 'Another device is still writing to this library', retryAfterMs);
}

/** The lease of one document of one library. */
export class DocumentWriteLeaseController {
  constructor(
    private readonly gateway: DocumentWriteLeaseGateway,
    private readonly libraryId: string,
    private readonly documentId: string,
    private readonly clock: LeaseClock = systemLeaseClock,
    private readonly heartbeatPeriodMs: number = LEASE_HEARTBEAT_PERIOD_MS,
    private readonly limits: LeaseLimits = DEFAULT_LEASE_LIMITS,
  ) {}

  /**
   * Asks for the lease until it is granted, sleeping while it is blocked (until its `retryAfter`, at least
   * 100 and at most 1000 ms). Gives up with a retryable `SyncError` after the attempts or the wait time
   * are used up, and with the signal's reason when it is aborted.
   */
  async acquire(signal?: AbortSignal): Promise<{ fencingToken: number }> {
    let retryAfterMs: number | undefined;
    const wait = deadlineSignal(this.clock, this.limits.waitTimeoutMs, () => leaseBusyError(retryAfterMs), signal);
    try {
      for (let attempt = 1; ; attempt += 1) {
        const answer = await abortable(this.gateway.acquire(this.libraryId, this.documentId, wait.signal), wait.signal);
        if (answer.status === 'acquired') return { fencingToken: answer.fencingToken };
        retryAfterMs = Math.max(0, Date.parse(answer.retryAfter) - this.clock.now());
        if (attempt >= this.limits.maxAttempts) throw leaseBusyError(retryAfterMs);
        await this.clock.sleep(clampWait(retryAfterMs), wait.signal);
      }
    } finally {
      wait.dispose();
    }
  }

  /**
   * Runs `operation` holding the lease, with a heartbeat every period. A failed heartbeat fails the run
   * once the operation has finished; otherwise one last heartbeat must succeed. The heartbeat stops and
   * the lease is released in every case (a failed release changes nothing).
   */
  async runExclusive<T>(operation: (fencingToken: number) => Promise<T>, signal?: AbortSignal): Promise<T> {
    const { fencingToken } = await this.acquire(signal);
    let heartbeatFailure: { error: unknown } | undefined;
    const interval = this.clock.startInterval(() => {
      this.timed((limit) => this.gateway.heartbeat(this.libraryId, this.documentId, fencingToken, limit)).catch((error: unknown) => {
        heartbeatFailure = { error };
      });
    }, this.heartbeatPeriodMs);
    try {
      const result = await operation(fencingToken);
      if (heartbeatFailure !== undefined) throw heartbeatFailure.error;
      await this.timed((limit) => this.gateway.heartbeat(this.libraryId, this.documentId, fencingToken, limit));
      return result;
    } finally {
      this.clock.stopInterval(interval);
      await this.timed((limit) => this.gateway.release(this.libraryId, this.documentId, fencingToken, limit)).catch(() => {});
    }
  }

  // One lease request, abandoned when it takes longer than the request time limit.
  private async timed<T>(request: (signal: AbortSignal) => Promise<T>): Promise<T> {
    const limit = deadlineSignal(this.clock, this.limits.requestTimeoutMs, () => new SyncError('network-unavailable', 'The write lease request timed out'));
    try {
      return await abortable(request(limit.signal), limit.signal);
    } finally {
      limit.dispose();
    }
  }
}
