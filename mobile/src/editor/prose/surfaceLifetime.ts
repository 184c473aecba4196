import { isCount } from '@/records/checks';

/** Which editor surface of which document, in which editing session. */
export interface SurfaceIdentity {
  documentId: string;
  surfaceId: string;
  sessionEpoch: string;
}

/** An operation from outside the current key stroke: the identity it targets and the revision it saw. */
export interface SurfaceCommand extends SurfaceIdentity {
  commandId: number;
  baseRevision: number;
}

/** How the engine answered a command. */
export type CommandResult = 'applied' | 'deferred' | 'rejected';

/** Most operations that may wait behind an open composition. */
export const pendingLimit = 64;

/** Keeps a surface's identity, revisions and the operations waiting for an input composition to end. */
export class SurfaceLifetime {
  private revision = 0;
  private acknowledged = 0;
  private sequence = 0;
  private consumed = 0;
  private closed = false;
  private composing = false;
  private pending: (() => boolean)[] = [];

  constructor(readonly identity: SurfaceIdentity) {}

  /** The revision of the last applied dispatch. */
  get currentRevision(): number {
    return this.revision;
  }

  /** The latest revision whose save was acknowledged. */
  get acknowledgedRevision(): number {
    return this.acknowledged;
  }

  /** Whether an input composition is open. */
  get isComposing(): boolean {
    return this.composing;
  }

  /** Whether the lifetime has ended. */
  get isClosed(): boolean {
    return this.closed;
  }

  /** Moves to the next revision and returns it; throws "SURFACE_CLOSED" once closed. */
  advance(): number {
    if (this.closed) throw new Error('SURFACE_CLOSED');
    this.revision += 1;
    return this.revision;
  }

  /** A command for this identity with the next command id, based on the current revision. */
  command(): SurfaceCommand {
    this.sequence += 1;
    return { ...this.identity, commandId: this.sequence, baseRevision: this.revision };
  }

  /** Whether `command` targets this open lifetime with a fresh id and a base revision it knows. */
  accepts(command: SurfaceCommand): boolean {
    return (
      !this.closed &&
      command.documentId === this.identity.documentId &&
      command.surfaceId === this.identity.surfaceId &&
      command.sessionEpoch === this.identity.sessionEpoch &&
      isCount(command.commandId) &&
      command.commandId > this.consumed &&
      isCount(command.baseRevision) &&
      command.baseRevision <= this.revision
    );
  }

  /** Runs `operation` now, or queues it behind an open composition; answers as a command. */
  run(command: SurfaceCommand, operation: () => boolean): CommandResult {
    if (!this.accepts(command)) return 'rejected';
    if (this.composing && this.pending.length >= pendingLimit) return 'rejected';
    this.consumed = command.commandId;
    if (this.composing) {
      this.pending.push(() => !this.closed && operation());
      return 'deferred';
    }
    return operation() ? 'applied' : 'rejected';
  }

  /** Opens or ends a composition; ending it runs the waiting operations in order. */
  composition(open: boolean): void {
    if (this.closed) return;
    this.composing = open;
    if (open) return;
    const waiting = this.pending;
    this.pending = [];
    for (let i = 0; i < waiting.length; i++) {
      if (this.closed) return;
      if (this.composing) {
        // A waiting operation opened a new composition: the rest wait again, in order.
        this.pending = [...waiting.slice(i), ...this.pending];
        return;
      }
      waiting[i]();
    }
  }

  /** Records a saved revision; false when closed or the revision is not one this lifetime has reached. */
  acknowledge(revision: number): boolean {
    if (this.closed || !isCount(revision) || revision > this.revision) return false;
    this.acknowledged = Math.max(this.acknowledged, revision);
    return true;
  }

  /** Ends the lifetime for good and drops the waiting operations. */
  close(): void {
    this.closed = true;
    this.pending = [];
  }
}

/** A fresh session epoch: the current time in milliseconds, "-" and a random base-36 text. */
export function newSessionEpoch(now: number = Date.now()): string {
  const bytes = new Uint32Array(2);
  crypto.getRandomValues(bytes);
  return `${now}-${bytes[0].toString(36)}${bytes[1].toString(36)}`;
}
