// The backend's completion stream: events separated by a blank line, each with an "event:" name and
// a "data:" JSON value.

import { ApiError } from '@/api';

/** Translation key of the message of a broken completion stream. */
export const STREAM_INTERRUPTED_KEY = 'appMessages.message302';
/** Code of a stream that ended before its "done" event. */
export const INCOMPLETE_STREAM = 'INCOMPLETE_STREAM';

/** One event of the stream: its name and its parsed data. */
export interface CompletionEvent {
  name: string;
  data: unknown;
}

/** The error a cancelled completion throws: the signal's reason, else "AI request cancelled" named "AbortError". */
export function cancellationError(signal: AbortSignal | undefined): unknown {
  if (signal?.reason !== undefined) return signal.reason;
  const error = new Error('AI request cancelled');
  error.name = 'AbortError';
  return error;
}

/** The event of one complete event text, or null when it has no data line. */
export function parseCompletionEvent(text: string): CompletionEvent | null {
  const lines = text.split('\n');
  const nameLine = lines.find((line) => line.startsWith('event:'));
  const dataLine = lines.find((line) => line.startsWith('data:'));
  if (dataLine === undefined) return null;
  return { name: nameLine === undefined ? '' : nameLine.slice(6).trim(), data: JSON.parse(dataLine.slice(5).trim()) as unknown };
}

/**
 * Splits a growing text into complete events: everything up to the last "\n\n" yields event texts,
 * the rest stays as the buffer for the next piece.
 */
export class CompletionEventBuffer {
  private buffer = '';

  /** Adds text and returns the events it completed. */
  push(text: string): CompletionEvent[] {
    this.buffer += text;
    const parts = this.buffer.split('\n\n');
    this.buffer = parts.pop() ?? '';
    return parts.flatMap((part) => {
      const event = parseCompletionEvent(part);
      return event ? [event] : [];
    });
  }

  /** The events left once the stream ended: the rest counts as if a blank line followed. */
  end(): CompletionEvent[] {
    const events = this.push('\n\n');
    this.buffer = '';
    return events;
  }
}

function streamError(message: string | undefined, code: string | undefined, interrupted: string): ApiError {
  return new ApiError({
    status: 502,
    message: message ?? interrupted,
    ...(code !== undefined ? { code } : {}),
    diagnostic: { method: 'POST', path: '/api/v1/ai/completions' },
  });
}

/**
 * Reads the completion stream of `response`, handing each non-empty "delta" text to `onDelta`.
 * Resolves after a "done" event; an "error" event or an end without "done" throws a 502 `ApiError`;
 * a cancelled `signal` cancels the reading and throws its cancellation. The body is cancelled before
 * any error propagates, and its reader is released in every case.
 */
export async function readCompletionStream(
  response: Response,
  signal: AbortSignal | undefined,
  onDelta: (text: string) => void,
  interrupted: string,
): Promise<void> {
  const events = new CompletionEventBuffer();
  let done = false;
  const take = (list: CompletionEvent[]) => {
    for (const { name, data } of list) {
      if (name === 'error') {
        const error = (data as { error?: { message?: unknown; code?: unknown } } | null)?.error;
        throw streamError(
          typeof error?.message === 'string' ? error.message : undefined,
          typeof error?.code === 'string' ? error.code : undefined,
          interrupted,
        );
      }
      if (name === 'done') done = true;
      else if (name === 'delta') {
        const text = (data as { text?: unknown } | null)?.text;
        if (typeof text === 'string' && text !== '') onDelta(text);
      }
    }
  };
  if (!response.body) {
    take(events.push(await response.text()));
    take(events.end());
  } else {
    const reader = response.body.getReader();
    const decoder = new TextDecoder();
    const onAbort = () => void reader.cancel().catch(() => undefined);
    signal?.addEventListener('abort', onAbort);
    let finished = false;
    try {
      for (;;) {
        if (signal?.aborted) throw cancellationError(signal);
        const { done: ended, value } = await reader.read();
        if (signal?.aborted) throw cancellationError(signal);
        if (ended) break;
        take(events.push(decoder.decode(value, { stream: true })));
      }
      finished = true;
      take(events.push(decoder.decode()));
      take(events.end());
    } finally {
      signal?.removeEventListener('abort', onAbort);
      if (!finished) await reader.cancel().catch(() => undefined);
      reader.releaseLock();
    }
  }
  if (!done) throw streamError(interrupted, INCOMPLETE_STREAM, interrupted);
}
