import type { SnapshotProjection } from './snapshotProjection';

/**
 * A snapshot to project, under the id its reply carries. With `kept`, its document's content holds only
 * the blocks that differ from the previous request's: the worker takes the first `kept[0]` and the last
 * `kept[1]` blocks from that document, which it keeps, and puts the given ones between.
 */
export interface ProjectionRequest {
  readonly id: number;
  readonly snapshot: unknown;
  readonly kept?: readonly [number, number];
}

/**
 * The projection of a request with the snapshot's JSON text and its UTF-8, and when the body is long the
 * UTF-8 of its JSON text and of itself (all handed over); or the message of the error that refused its snapshot.
 */
export type ProjectionReply =
  | {
      readonly id: number;
      readonly projection: SnapshotProjection;
      readonly text?: string;
      readonly utf8?: Uint8Array;
      readonly bodyUtf8?: Uint8Array;
      readonly bodyTextUtf8?: Uint8Array;
      readonly error?: undefined;
    }
  | { readonly id: number; readonly error: string; readonly projection?: undefined; readonly text?: undefined };

/** The buffers a reply hands over to the page. */
export function replyTransfer(reply: ProjectionReply): ArrayBuffer[] {
  if (reply.projection === undefined) return [];
  return [reply.utf8, reply.bodyUtf8, reply.bodyTextUtf8].flatMap((utf8) => (utf8 !== undefined ? [utf8.buffer as ArrayBuffer] : []));
}
