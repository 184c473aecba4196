// Test helpers: responses whose bodies arrive in chosen pieces, and ways to cut a body into them.

/** The UTF-8 bytes of `text`. */
export const utf8 = (text: string): Uint8Array => new TextEncoder().encode(text);

/** A response whose body delivers `pieces` one by one; `cancelled` is set when a reader stops early. */
export function streamedResponse(pieces: readonly Uint8Array[], status = 200): Response & { cancelled: () => boolean } {
  let next = 0;
  let cancelled = false;
  const body = new ReadableStream<Uint8Array>({
    pull(controller) {
      if (next < pieces.length) controller.enqueue(pieces[next++]);
      else controller.close();
    },
    cancel() {
      cancelled = true;
    },
  });
  return Object.assign(new Response(body, { status }), { cancelled: () => cancelled });
}

/** `bytes` cut at the given offsets (sorted, duplicates allowed: they give empty pieces). */
export function cutAt(bytes: Uint8Array, offsets: readonly number[]): Uint8Array[] {
  const sorted = [...offsets].sort((a, b) => a - b);
  const pieces: Uint8Array[] = [];
  let start = 0;
  for (const offset of sorted) {
    pieces.push(bytes.slice(start, offset));
    start = offset;
  }
  pieces.push(bytes.slice(start));
  return pieces;
}

/** Every value a generator yields, and the error it ended with (undefined when it finished). */
export async function drain<T>(values: AsyncIterable<T>): Promise<{ values: T[]; error: unknown }> {
  const seen: T[] = [];
  try {
    for await (const value of values) seen.push(value);
    return { values: seen, error: undefined };
  } catch (error) {
    return { values: seen, error };
  }
}
