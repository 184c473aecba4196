// A fetch function over the shell's personal AI relay: the request goes out as one command call, and
// the relay's channel messages come back as a streamed response.

import { Channel } from '@/shell/channel';
import { invoke } from '@/shell/invoke';
import { createUuid } from '@/storage/randomness';
import { allowedPersonalAIUrl } from './personalDestination';
import type { AIFetchInit } from './providers/aiProvider';

/** Shell command that sends one allow-listed request and streams its answer back. */
export const PERSONAL_AI_REQUEST_COMMAND = 'personal_ai_request';
/** Shell command that stops a running relay request by its id. */
export const PERSONAL_AI_CANCEL_COMMAND = 'personal_ai_cancel';
/** Error of a destination outside the allow-list. */
export const UNSUPPORTED_DESTINATION = 'Unsupported personal AI destination';
/** Error of a personal request whose signal was cancelled before it started. */
export const PERSONAL_REQUEST_CANCELLED = 'Personal request cancelled';
/** Error of a relay request that failed or was cancelled during the exchange. */
export const PERSONAL_REQUEST_FAILED = 'Personal AI request failed';

/** One channel message of the relay: exactly one of its members carries information. */
interface RelayEvent {
  ready: boolean;
  status: number | null;
  bytes: Uint8Array | null;
  done: boolean;
}

// The message as a relay event, or null when it has another shape (channel messages are outside data).
function relayEvent(message: unknown): RelayEvent | null {
  if (typeof message !== 'object' || message === null) return null;
  const { ready, status, bytes, done } = message as Record<string, unknown>;
  if (typeof ready !== 'boolean' || typeof done !== 'boolean') return null;
  if (status !== null && !(typeof status === 'number' && Number.isInteger(status))) return null;
  if (bytes === null) return { ready, status, bytes: null, done };
  if (!Array.isArray(bytes)) return null;
  const piece = new Uint8Array(bytes.length);
  for (let index = 0; index < bytes.length; index += 1) {
    const byte: unknown = bytes[index];
    if (typeof byte !== 'number' || !Number.isInteger(byte) || byte < 0 || byte > 255) return null;
    piece[index] = byte;
  }
  return { ready, status, bytes: piece, done };
}

/**
 * The body of a relayed response. Pieces wait here until the reader asks for them, so a failure
 * that arrives after some pieces ends the body only once those pieces have been read.
 */
class RelayBody {
  readonly stream: ReadableStream<Uint8Array>;
  private readonly pieces: Uint8Array[] = [];
  private end: { error?: Error } | null = null;
  private wake: () => void = () => {};

  constructor(onCancel: () => void) {
    this.stream = new ReadableStream<Uint8Array>(
      {
        pull: async (controller) => {
          while (this.pieces.length === 0 && !this.end) await new Promise<void>((resolve) => { this.wake = resolve; });
          const piece = this.pieces.shift();
          if (piece) controller.enqueue(piece);
          else if (this.end?.error) controller.error(this.end.error);
          else controller.close();
        },
        // A consumer that stops reading stops the relay.
        cancel: () => {
          this.end ??= {};
          this.pieces.length = 0;
          onCancel();
        },
      },
      { highWaterMark: 0 },
    );
  }

  push(piece: Uint8Array): void {
    if (this.end) return;
    this.pieces.push(piece);
    this.wake();
  }

  close(): void {
    this.end ??= {};
    this.wake();
  }

  error(error: Error): void {
    this.end ??= { error };
    this.wake();
  }
}

// Statuses whose response cannot carry a body, and the range a response object accepts at all.
const NULL_BODY_STATUSES = new Set([204, 205, 304]);
const representable = (status: number) => status >= 200 && status <= 599;

/**
 * Sends `url` through the shell's relay and resolves with the provider's response once its status
 * arrives; the body streams as the relay delivers it and ends with the relay's done message. Throws
 * "Unsupported personal AI destination" for a URL outside the allow-list and "Personal request
 * cancelled" for a signal cancelled beforehand; a failed or cancelled exchange rejects the pending
 * response, or errors the body, with "Personal AI request failed". Only a text body is sent.
 */
export async function deviceAIFetch(url: string | URL, init: AIFetchInit = {}): Promise<Response> {
  const target = String(url);
  if (!allowedPersonalAIUrl(target)) throw new Error(UNSUPPORTED_DESTINATION);
  const id = createUuid();
  const signal = init.signal ?? undefined;
  if (signal?.aborted) throw new Error(PERSONAL_REQUEST_CANCELLED);
  // Names arrive in lower case, as the relay's header allow-list spells them.
  const headers = Object.fromEntries(new Headers(init.headers ?? undefined).entries());
  const body = typeof init.body === 'string' ? init.body : null;

  return new Promise<Response>((resolve, reject) => {
    let settled = false;
    let cancelRequested = false;
    let delivered = false;
    let received: RelayBody | undefined;

    const onAbort = () => cancel();
    const finish = () => {
      settled = true;
      signal?.removeEventListener('abort', onAbort);
    };
    const fail = () => {
      if (settled) return;
      finish();
      const error = new Error(PERSONAL_REQUEST_FAILED);
      received?.error(error);
      reject(error);
    };
    const sendCancel = () => {
      invoke(PERSONAL_AI_CANCEL_COMMAND, { id }).catch(() => {});
    };
    const cancel = () => {
      cancelRequested = true;
      sendCancel();
      fail();
    };

    const deliver = (status: number) => {
      delivered = true;
      if (!representable(status)) {
        cancel();
        return;
      }
      if (NULL_BODY_STATUSES.has(status)) {
        resolve(new Response(null, { status }));
        return;
      }
      received = new RelayBody(() => {
        if (!settled) cancel();
      });
      resolve(new Response(received.stream, { status }));
    };

    const onMessage = (message: unknown) => {
      const event = relayEvent(message);
      if (!event) {
        cancel();
        return;
      }
      // A cancel sent before the id was registered found nothing: this one reaches the request.
      if (event.ready && (cancelRequested || signal?.aborted)) sendCancel();
      if (settled) return;
      if (event.status !== null) {
        if (!delivered) deliver(event.status);
      } else if (event.bytes !== null) {
        if (!delivered) cancel();
        else received?.push(event.bytes);
      } else if (event.done) {
        if (!delivered) {
          fail();
          return;
        }
        received?.close();
        finish();
      }
    };

    let channel: Channel<unknown>;
    try {
      channel = new Channel<unknown>(onMessage);
    } catch {
      reject(new Error(PERSONAL_REQUEST_FAILED));
      return;
    }
    const request = invoke(PERSONAL_AI_REQUEST_COMMAND, {
      id, url: target, method: init.method ?? 'GET', headers, body, channel,
    });
    signal?.addEventListener('abort', onAbort, { once: true });
    if (signal?.aborted) cancel();
    // The shell answers only after every message has been delivered: an answer without the done
    // message before it is an incomplete body.
    request.then(fail, fail).finally(() => channel.close());
  });
}
