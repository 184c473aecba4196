// The projection of checkpoints, off the page's thread: reading a long document's snapshot, writing its
// Markdown body and counting it take longer than a frame.
import { type ProjectionReply, type ProjectionRequest } from './projectionProtocol';
import { projectSnapshot } from './snapshotProjection';

const scope = self as unknown as { onmessage: ((event: MessageEvent<ProjectionRequest>) => void) | null; postMessage(reply: ProjectionReply): void };

scope.onmessage = (event) => {
  const { id, snapshot } = event.data;
  try {
    scope.postMessage({ id, projection: projectSnapshot(snapshot) });
  } catch (error) {
    scope.postMessage({ id, error: error instanceof Error ? error.message : String(error) });
  }
};
