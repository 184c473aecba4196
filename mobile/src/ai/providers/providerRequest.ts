// The part of a completion request that is the same for every provider: the POST, its failures and
// the status check.

import { AICompletionError } from '../aiCompletionError';
import type { AIFetch, AIMessage } from './aiProvider';

// The web platform's own abort error, as fetch functions reject with it.
function isPlatformAbort(error: unknown): boolean {
  return typeof DOMException !== 'undefined' && error instanceof DOMException && error.name === 'AbortError';
}

/**
 * POSTs `body` as JSON to `url` with `headers` and answers the response once its status is in 200 to
 * 299. A fetch that fails throws "AI provider request failed" (code "UPSTREAM_TIMEOUT" for the
 * platform's abort error); any other status throws "AI provider returned HTTP <status>".
 */
export async function postCompletion(
  fetch: AIFetch,
  url: string,
  headers: Record<string, string>,
  body: object,
  signal?: AbortSignal,
): Promise<Response> {
  let response: Response;
  try {
    response = await fetch(url, {
      method: 'POST',
      headers: { 'content-type': 'application/json', ...headers },
      body: JSON.stringify(body),
      signal,
    });
  } catch (error) {
    throw new AICompletionError(isPlatformAbort(error) ? 'UPSTREAM_TIMEOUT' : 'UPSTREAM_ERROR', 'AI provider request failed');
  }
  if (response.status < 200 || response.status > 299) {
    // Nobody reads the error body: let the source stop sending it.
    await response.body?.cancel().catch(() => {});
    throw new AICompletionError('UPSTREAM_ERROR', `AI provider returned HTTP ${response.status}`);
  }
  return response;
}

/** The contents of every system message joined with a blank line ("" when there are none). */
export function systemText(messages: readonly AIMessage[]): string {
  return messages
    .filter((message) => message.role === 'system')
    .map((message) => message.content)
    .join('\n\n');
}

/** The messages other than system messages, in order. */
export function conversationMessages(messages: readonly AIMessage[]): AIMessage[] {
  return messages.filter((message) => message.role !== 'system');
}

/** The error of a stream that ended before the provider said it was finished. */
export function endedBeforeCompletion(): AICompletionError {
  return new AICompletionError('UPSTREAM_ERROR', 'AI provider stream ended before completion');
}

/** The error of a finish or stop reason that is not a normal end, a blocked prompt or an error event. */
export function couldNotComplete(): AICompletionError {
  return new AICompletionError('UPSTREAM_ERROR', 'AI provider could not complete the request');
}

/** A JSON object's member as an object, or undefined (outside data: nothing is assumed of its shape). */
export function objectOf(value: unknown): Record<string, unknown> | undefined {
  return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : undefined;
}

/** A count reported by a provider, or 0 when it is missing or not a number. */
export function countOf(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : 0;
}
