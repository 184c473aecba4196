// SHA-256 of long texts off the page's thread: a long manuscript's save records are megabytes of UTF-8.
import { type HashReply, type HashRequest, hashReply } from './textHashing';

const scope = self as unknown as { onmessage: ((event: MessageEvent<HashRequest>) => void) | null; postMessage(reply: HashReply): void };

scope.onmessage = (event) => {
  void hashReply(event.data).then((reply) => scope.postMessage(reply));
};
