// The projection of checkpoints, off the page's thread: reading a long document's snapshot, writing its
// Markdown body, JSON text and their UTF-8 and counting it take longer than a frame.
import { type ProjectionReply, type ProjectionRequest, replyTransfer } from './projectionProtocol';
import { ProjectionReceiver } from './projectionReceiver';

const scope = self as unknown as { onmessage: ((event: MessageEvent<ProjectionRequest>) => void) | null; postMessage(reply: ProjectionReply, transfer: Transferable[]): void };
const receiver = new ProjectionReceiver();

scope.onmessage = (event) => {
  const reply = receiver.receive(event.data);
  scope.postMessage(reply, replyTransfer(reply));
};
