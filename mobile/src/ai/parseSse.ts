// The server-sent-event reader the provider adapters share.

/** Error of a response that carries no body to read. */
export const NO_BODY = 'Upstream response has no body';

// A blank line: a line break ("\n" or "\r\n") directly followed by another.
const EVENT_BOUNDARY = /\r?\n\r?\n/;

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

/**
 * The JSON values of a server-sent-event body, one per event, as the pieces arrive. Only "data:"
 * lines count; empty and "[DONE]" events produce nothing; an unterminated last event is discarded.
 * Throws the JSON parser's error for data that is not JSON. Stopping early cancels the body.
 */
export async function* parseSse(response: Response): AsyncGenerator<unknown, void, undefined> {
  if (!response.body) throw new Error(NO_BODY);
  const reader = response.body.getReader();
  const decoder = new TextDecoder();
  let buffer = '';
  let finished = false;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) {
        finished = true;
        return;
      }
      buffer += decoder.decode(value, { stream: true });
      let boundary = EVENT_BOUNDARY.exec(buffer);
      while (boundary) {
        const event = buffer.slice(0, boundary.index);
        buffer = buffer.slice(boundary.index + boundary[0].length);
        const data = eventData(event);
        if (data !== undefined) yield data;
        boundary = EVENT_BOUNDARY.exec(buffer);
      }
    }
  } finally {
    // A reader that stops before the end (an error, or the consumer leaving) tells the source.
    if (!finished) await reader.cancel().catch(() => {});
    reader.releaseLock();
  }
}
