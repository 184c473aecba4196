import { rememberTextUtf8 } from '@/database';
import { rememberJsonBytes, rememberJsonText, rememberStringJsonBytes } from '@/editor/drafts';
import { WorkerRequests } from '@/workers/workerRequests';
import type { ProjectionReply, ProjectionRequest } from './projectionProtocol';
import { type SnapshotProjection, projectSnapshot } from './snapshotProjection';

/** Documents with fewer characters than this are projected on the calling thread: the worker's round trip would cost more. */
export const WORKER_PROJECTION_CHARACTERS = 20_000;

// The characters of a stored tree, counted without reading it; stops at `limit`.
function characters(node: unknown, limit: number, counted = 0): number {
  if (typeof node !== 'object' || node === null) return counted;
  const { text, content } = node as { text?: unknown; content?: unknown };
  let total = counted + (typeof text === 'string' ? text.length : 0);
  if (Array.isArray(content)) {
    for (const child of content) {
      if (total >= limit) break;
      total = characters(child, limit, total);
    }
  }
  return total;
}

const isPlain = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && Object.getPrototypeOf(value) === Object.prototype && !('toJSON' in value);

// The request for `snapshot` after one whose document held `sent`: top-level blocks are kept forms that
// untouched blocks share between snapshots, so only those between the shared first and last ones go.
function requestOf(id: number, snapshot: unknown, sent: readonly unknown[] | null): { request: ProjectionRequest; blocks: unknown[] | null } {
  const doc = isPlain(snapshot) ? snapshot.doc : undefined;
  const content = isPlain(doc) ? doc.content : undefined;
  if (!isPlain(snapshot) || !isPlain(doc) || !Array.isArray(content)) return { request: { id, snapshot }, blocks: null };
  const blocks = content as unknown[];
  if (sent === null) return { request: { id, snapshot }, blocks };
  let start = 0;
  while (start < blocks.length && start < sent.length && blocks[start] === sent[start]) start += 1;
  let end = 0;
  while (end < blocks.length - start && end < sent.length - start && blocks[blocks.length - 1 - end] === sent[sent.length - 1 - end]) end += 1;
  const changed = { ...snapshot, doc: { ...doc, content: blocks.slice(start, blocks.length - end) } };
  return { request: { id, snapshot: changed, kept: [start, end] }, blocks };
}

/**
 * Projects snapshots in a worker of its own when the page can start one, so that typing never waits for a
 * long document's body to be written; where no worker can run (or it failed), on the calling thread.
 */
export class SnapshotProjector {
  // The top-level blocks of the last snapshot the worker received, which it keeps; null when it keeps none.
  private sent: readonly unknown[] | null = null;
  private readonly requests = new WorkerRequests<unknown, ProjectionReply, SnapshotProjection>({
    start: () => new Worker(new URL('./projectionWorker.ts', import.meta.url), { type: 'module', name: 'tavrin-projection' }),
    here: projectSnapshot,
    read: (reply, snapshot) => {
      // The worker wrote the snapshot's JSON text and the UTF-8 of it and of the body, so saving them does
      // not write or encode them again here (the body is stored both as itself and inside records).
      if (reply.text !== undefined && isPlain(snapshot)) rememberJsonText(snapshot, reply.text);
      if (reply.projection === undefined) throw new Error(reply.error);
      if (reply.utf8 !== undefined && isPlain(snapshot)) rememberJsonBytes(snapshot, reply.utf8);
      // Kept while the projection lives: its save may come many checkpoints later.
      if (reply.bodyUtf8 !== undefined) rememberStringJsonBytes(reply.projection.body, reply.bodyUtf8, reply.projection);
      if (reply.bodyTextUtf8 !== undefined) rememberTextUtf8(reply.projection.body, reply.bodyTextUtf8, reply.projection);
      return reply.projection;
    },
    failed: () => {
      this.sent = null;
    },
  });

  /** Starts the worker ahead of the first checkpoint, so that its loading does not delay that save. */
  prepare(): void {
    this.requests.prepare();
  }

  project(snapshot: unknown): Promise<SnapshotProjection> {
    const doc = typeof snapshot === 'object' && snapshot !== null ? (snapshot as { doc?: unknown }).doc : undefined;
    if (characters(doc, WORKER_PROJECTION_CHARACTERS) < WORKER_PROJECTION_CHARACTERS) return this.requests.here(snapshot);
    let blocks: unknown[] | null = null;
    return this.requests.request(snapshot, (id) => {
      const made = requestOf(id, snapshot, this.sent);
      blocks = made.blocks;
      return made.request;
    }, (received) => {
      // A snapshot the worker did not receive is projected here; the worker's kept blocks are unknown then.
      this.sent = received ? blocks : null;
    });
  }
}

/** The page's one projector. */
export const snapshotProjector = new SnapshotProjector();
