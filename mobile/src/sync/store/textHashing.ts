import { sha256Hex } from '@/storage/randomness';

/** A text to hash under the id its reply carries. */
export interface HashRequest {
  readonly id: number;
  readonly text: string;
}

/** The SHA-256 hex of a request's text, or the message of the error that stopped it. */
export type HashReply = { readonly id: number; readonly hash: string } | { readonly id: number; readonly error: string };

/** The hashing worker's answer to one request. */
export async function hashReply({ id, text }: HashRequest): Promise<HashReply> {
  try {
    return { id, hash: await sha256Hex(text) };
  } catch (error) {
    return { id, error: error instanceof Error ? error.message : String(error) };
  }
}

/** Texts shorter than this are hashed on the calling thread: the worker's round trip would cost more. */
export const WORKER_HASH_LENGTH = 65_536;

interface Waiting {
  readonly text: string;
  resolve(hash: string): void;
  reject(error: unknown): void;
}

function hashHere(waiting: Waiting): void {
  sha256Hex(waiting.text).then(waiting.resolve, waiting.reject);
}

/**
 * Hashes long texts (a long manuscript's save records) in a worker of its own, so that turning megabytes
 * into UTF-8 never holds up typing; where no worker can run (or it failed), on the calling thread.
 */
export class TextHasher {
  private worker: Worker | null | undefined;
  private sequence = 0;
  private readonly waiting = new Map<number, Waiting>();

  /** The SHA-256 digest of `text` taken as UTF-8, in lower-case hexadecimal. */
  hash(text: string): Promise<string> {
    return new Promise<string>((resolve, reject) => {
      const waiting: Waiting = { text, resolve, reject };
      const worker = text.length < WORKER_HASH_LENGTH ? null : this.start();
      if (worker === null) {
        hashHere(waiting);
        return;
      }
      this.sequence += 1;
      this.waiting.set(this.sequence, waiting);
      try {
        worker.postMessage({ id: this.sequence, text } satisfies HashRequest);
      } catch {
        this.waiting.delete(this.sequence);
        hashHere(waiting);
      }
    });
  }

  private start(): Worker | null {
    if (this.worker !== undefined) return this.worker;
    this.worker = null;
    if (typeof Worker !== 'function') return null;
    try {
      const worker = new Worker(new URL('./hashWorker.ts', import.meta.url), { type: 'module', name: 'tavrin-hash' });
      worker.onmessage = (event: MessageEvent<HashReply>) => this.answer(event.data);
      worker.onerror = () => this.fail();
      this.worker = worker;
    } catch {
      this.worker = null;
    }
    return this.worker;
  }

  private answer(reply: HashReply): void {
    const waiting = this.waiting.get(reply.id);
    if (waiting === undefined) return;
    this.waiting.delete(reply.id);
    if ('hash' in reply) waiting.resolve(reply.hash);
    else waiting.reject(new Error(reply.error));
  }

  // A worker that cannot run: what waits for it, and everything after, is hashed here.
  private fail(): void {
    this.worker?.terminate();
    this.worker = null;
    const waiting = [...this.waiting.values()];
    this.waiting.clear();
    for (const one of waiting) hashHere(one);
  }
}

/** The page's one hasher. */
export const textHasher = new TextHasher();
