// The server-sent-event reader the provider adapters share.

import { AICompletionError } from './aiCompletionError';

/** Error of a response that carries no body to read. */
export const NO_BODY = 'Upstream response has no body';

/**
 * The longest event the reader holds, in characters of its text. Provider events are a few kilobytes; a
 * stream whose event grows past this (one without an end, say) is refused rather than held and scanned.
 */
export const MAX_SSE_EVENT_LENGTH = 1_048_576;

/** Error of an event longer than `MAX_SSE_EVENT_LENGTH`. */
export const EVENT_TOO_LARGE = 'AI provider stream event exceeds 1,048,576 characters';

// A blank line: a line break ("\n" or "\r\n") directly followed by another. At most four characters long, so a
// boundary that began in an earlier piece starts within the last three characters held.
const EVENT_BOUNDARY = /\r?\n\r?\n/g;
const BOUNDARY_CARRY = 3;

// The JSON value of one complete event, or undefined when the event carries nothing to produce.
function eventData(event: string): unknown {
  const data = event
    .split('\n')
    .filter((line) => line.startsWith('data:'))
    .map((line) => line.slice(5).trim())
    .join('\n');
  if (data === '' || data === '[DONE]') return undefined;
  return JSON.parse(data) as unknown;
}

function tooLarge(): never {
  throw new AICompletionError('UPSTREAM_ERROR', EVENT_TOO_LARGE);
}

/**
 * Cuts decoded text into event texts as it arrives. Each piece is searched once, with the few characters
 * before it that a boundary may have started in, and the unfinished event is kept as its pieces: the work is
 * linear in the text received however it is cut.
 */
class EventSplitter {
  private held: string[] = [];
  private heldLength = 0;
  /** Set once an event has passed the limit: nothing after it is read. */
  overflowed = false;

  /** The event texts that `text` completes, up to the first one past the limit (see `overflowed`). */
  push(text: string): string[] {
    const carry = this.tail();
    const window = carry + text;
    const events: string[] = [];
    let start = 0;
    EVENT_BOUNDARY.lastIndex = 0;
    for (let match = EVENT_BOUNDARY.exec(window); match; match = EVENT_BOUNDARY.exec(window)) {
      const event = start === 0 && this.heldLength > 0
        ? this.held.join('').slice(0, this.heldLength - carry.length) + window.slice(0, match.index)
        : window.slice(start, match.index);
      if (event.length > MAX_SSE_EVENT_LENGTH) return this.overflow(events);
      events.push(event);
      start = EVENT_BOUNDARY.lastIndex;
    }
    if (start === 0) {
      this.held.push(text);
      this.heldLength += text.length;
    } else {
      const rest = window.slice(start);
      this.held = rest === '' ? [] : [rest];
      this.heldLength = rest.length;
    }
    // What is held may end in the first characters of a boundary.
    if (this.heldLength > MAX_SSE_EVENT_LENGTH + BOUNDARY_CARRY) return this.overflow(events);
    return events;
  }

  private overflow(events: string[]): string[] {
    this.overflowed = true;
    this.held = [];
    this.heldLength = 0;
    return events;
  }

  // The last characters held, where a boundary completed by the next piece may have begun.
  private tail(): string {
    let tail = '';
    for (let index = this.held.length - 1; index >= 0 && tail.length < BOUNDARY_CARRY; index--) {
      tail = this.held[index].slice(-(BOUNDARY_CARRY - tail.length)) + tail;
    }
    return tail;
  }
}

/**
 * The JSON values of a server-sent-event body, one per event, as the pieces arrive. Only "data:"
 * lines count; empty and "[DONE]" events produce nothing; an unterminated last event is discarded.
 * Throws the JSON parser's error for data that is not JSON, and an `AICompletionError` for an event
 * longer than `MAX_SSE_EVENT_LENGTH`. Stopping early cancels the body.
 */
export async function* parseSse(response: Response): AsyncGenerator<unknown, void, undefined> {
  if (!response.body) throw new Error(NO_BODY);
  const reader = response.body.getReader();
  const decoder = new TextDecoder();
  const events = new EventSplitter();
  let finished = false;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) {
        finished = true;
        return;
      }
      for (const event of events.push(decoder.decode(value, { stream: true }))) {
        const data = eventData(event);
        if (data !== undefined) yield data;
      }
      if (events.overflowed) tooLarge();
    }
  } finally {
    // A reader that stops before the end (an error, or the consumer leaving) tells the source.
    if (!finished) await reader.cancel().catch(() => {});
    reader.releaseLock();
  }
}
