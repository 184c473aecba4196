// The projection of checkpoints, off the page's thread: reading a long document's snapshot, writing its
// Markdown body and JSON text and counting it take longer than a frame.
import type { ProjectionReply, ProjectionRequest } from './projectionProtocol';
import { ProjectionReceiver } from './projectionReceiver';

const scope = self as unknown as { onmessage: ((event: MessageEvent<ProjectionRequest>) => void) | null; postMessage(reply: ProjectionReply): void };
const receiver = new ProjectionReceiver();

scope.onmessage = (event) => {
  scope.postMessage(receiver.receive(event.data));
};
