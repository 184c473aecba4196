import { sha256Hex } from '@/storage/randomness';
import { WorkerRequests } from '@/workers/workerRequests';

/** A text (or its UTF-8, handed over) to hash under the id its reply carries. */
export type HashRequest = { readonly id: number; readonly text: string } | { readonly id: number; readonly utf8: Uint8Array };

/** The SHA-256 hex of a request's text, or the message of the error that stopped it. */
export type HashReply = { readonly id: number; readonly hash: string } | { readonly id: number; readonly error: string };

/** The hashing worker's answer to one request. */
export async function hashReply(request: HashRequest): Promise<HashReply> {
  const { id } = request;
  try {
    return { id, hash: await sha256Hex('utf8' in request ? request.utf8 : request.text) };
  } catch (error) {
    return { id, error: error instanceof Error ? error.message : String(error) };
  }
}

/** Texts shorter than this (in UTF-16 units or UTF-8 bytes) are hashed on the calling thread: the worker's round trip would cost more. */
export const WORKER_HASH_LENGTH = 65_536;

/**
 * Hashes long texts (a long manuscript's save records) in a worker of its own, so that turning megabytes
 * into UTF-8 never holds up typing; where no worker can run (or it failed), on the calling thread.
 */
export class TextHasher {
  // Bytes handed to the worker are gone from here, so their input is what makes them anew.
  private readonly requests = new WorkerRequests<string | Uint8Array | (() => Uint8Array), HashReply, string>({
    start: () => new Worker(new URL('./hashWorker.ts', import.meta.url), { type: 'module', name: 'tavrin-hash' }),
    here: (input) => sha256Hex(typeof input === 'function' ? input() : input),
    read: (reply) => {
      if ('hash' in reply) return reply.hash;
      throw new Error(reply.error);
    },
    transfer: (message) => ('utf8' in (message as HashRequest) ? [(message as { utf8: Uint8Array }).utf8.buffer] : []),
  });

  /** The SHA-256 digest of `text` taken as UTF-8, in lower-case hexadecimal. */
  hash(text: string): Promise<string> {
    if (text.length < WORKER_HASH_LENGTH) return this.requests.here(text);
    return this.requests.request(text, (id) => ({ id, text }) satisfies HashRequest);
  }

  /**
   * The SHA-256 digest of the UTF-8 bytes `make` gives (new ones at each call), in lower-case hexadecimal:
   * the same as `hash` of their text. Long ones are handed over to the worker, never copied as a string on
   * the page; where the worker fails after taking them, `make` gives them again for hashing here.
   */
  hashBytes(make: () => Uint8Array): Promise<string> {
    const utf8 = make();
    if (utf8.length < WORKER_HASH_LENGTH) return this.requests.here(utf8);
    return this.requests.request(make, (id) => ({ id, utf8 }) satisfies HashRequest);
  }
}

/** The page's one hasher. */
export const textHasher = new TextHasher();
