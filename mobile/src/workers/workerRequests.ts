/** How one kind of work is done in a worker of its own, and on the calling thread when no worker can. */
export interface WorkerRequestsOptions<Input, Reply, Output> {
  /** Starts the worker (a `new Worker(new URL(…))` at the caller, so that the bundler finds it); may throw. */
  readonly start: () => Worker;
  /** The work done on the calling thread. */
  readonly here: (input: Input) => Output | Promise<Output>;
  /** What the worker's reply to `input` gives; throws the error the reply carries. */
  readonly read: (reply: Reply, input: Input) => Output;
  /** Called once the worker has failed, before what waited for it is done here. */
  readonly failed?: () => void;
  /** The buffers a message hands over to the worker instead of copying; they are unusable here after the post. */
  readonly transfer?: (message: unknown) => Transferable[];
}

interface Waiting<Input, Output> {
  readonly input: Input;
  resolve(output: Output | Promise<Output>): void;
  reject(error: unknown): void;
}

/**
 * Requests to one worker, each under an id its reply carries. The worker starts on first use; where no
 * worker can run, a message cannot be posted or the worker fails, the work is done on the calling thread,
 * so that a caller always gets its answer.
 */
export class WorkerRequests<Input, Reply extends { readonly id: number }, Output> {
  private worker: Worker | null | undefined;
  private sequence = 0;
  private readonly waiting = new Map<number, Waiting<Input, Output>>();

  constructor(private readonly options: WorkerRequestsOptions<Input, Reply, Output>) {}

  /** Starts the worker ahead of its first request, so that its loading delays none; false when none can run. */
  prepare(): boolean {
    return this.started() !== null;
  }

  /** Does the work for `input` on the calling thread. */
  here(input: Input): Promise<Output> {
    return new Promise<Output>((resolve) => resolve(this.options.here(input)));
  }

  /**
   * Sends `message(id)` to the worker for `input` and answers with what its reply gives. `posted` learns
   * whether the worker received the message (false when the work is done here instead).
   */
  request(input: Input, message: (id: number) => unknown, posted?: (received: boolean) => void): Promise<Output> {
    const worker = this.started();
    if (worker === null) {
      posted?.(false);
      return this.here(input);
    }
    return new Promise<Output>((resolve, reject) => {
      this.sequence += 1;
      const id = this.sequence;
      this.waiting.set(id, { input, resolve, reject });
      try {
        const posted = message(id);
        worker.postMessage(posted, this.options.transfer?.(posted) ?? []);
      } catch {
        this.waiting.delete(id);
        posted?.(false);
        resolve(this.here(input));
        return;
      }
      posted?.(true);
    });
  }

  private started(): Worker | null {
    if (this.worker !== undefined) return this.worker;
    this.worker = null;
    if (typeof Worker !== 'function') return null;
    try {
      const worker = this.options.start();
      worker.onmessage = (event: MessageEvent<Reply>) => this.answer(event.data);
      worker.onerror = () => this.fail();
      this.worker = worker;
    } catch {
      this.worker = null;
    }
    return this.worker;
  }

  private answer(reply: Reply): void {
    const waiting = this.waiting.get(reply.id);
    if (waiting === undefined) return;
    this.waiting.delete(reply.id);
    try {
      waiting.resolve(this.options.read(reply, waiting.input));
    } catch (error) {
      waiting.reject(error);
    }
  }

  // A worker that cannot run: what waits for it, and everything after, is done here.
  private fail(): void {
    this.worker?.terminate();
    this.worker = null;
    this.options.failed?.();
    const waiting = [...this.waiting.values()];
    this.waiting.clear();
    for (const one of waiting) one.resolve(this.here(one.input));
  }
}
