import type { SnapshotProjection } from './snapshotProjection';

/** A snapshot to project, under the id its reply carries. */
export interface ProjectionRequest {
  readonly id: number;
  readonly snapshot: unknown;
}

/** The projection of a request, or the message of the error that refused its snapshot. */
export type ProjectionReply =
  | { readonly id: number; readonly projection: SnapshotProjection; readonly error?: undefined }
  | { readonly id: number; readonly error: string; readonly projection?: undefined };
