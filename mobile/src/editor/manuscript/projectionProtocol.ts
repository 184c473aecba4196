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

/** The projection of a request with the snapshot's JSON text, or the message of the error that refused its snapshot. */
export type ProjectionReply =
  | { readonly id: number; readonly projection: SnapshotProjection; readonly text?: string; readonly error?: undefined }
  | { readonly id: number; readonly error: string; readonly projection?: undefined; readonly text?: undefined };
