/** A ticket for one piece of slow work on a target. */
export interface TaskToken {
  readonly target: string;
  readonly generation: number;
  readonly epoch: number;
}

/**
 * Decides whether the result of slow work may still be applied: only the latest work begun for a target,
 * and only until the gate is closed (its view went away).
 */
export class TaskGate {
  private epoch = 0;
  private sequence = 0;
  private readonly latest = new Map<string, number>();

  begin(target: string): TaskToken {
    this.sequence += 1;
    this.latest.set(target, this.sequence);
    return { target, generation: this.sequence, epoch: this.epoch };
  }

  valid(token: TaskToken): boolean {
    return token.epoch === this.epoch && this.latest.get(token.target) === token.generation;
  }

  cancel(target: string): void {
    this.latest.delete(target);
  }

  close(): void {
    this.epoch += 1;
    this.latest.clear();
  }
}
