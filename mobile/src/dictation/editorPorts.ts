import { DictationError } from './DictationError';
import type { WritingDictationPorts } from './WritingDictation';

/** The editor commands dictation sends through the rich-text editor's command bridge. */
export type DictationEditorCommand =
  | { kind: 'capture' }
  | { kind: 'dictation'; captureId: string; runId: string; text: string }
  | { kind: 'flush' }
  | { kind: 'focus'; captureId: string };

/** The editor's answer to a command. */
export interface EditorBridgeAnswer {
  applied: boolean;
  capture?: { id: string };
}

/** What dictation needs of the editor's command bridge: one `send`. */
export interface DictationEditorBridge {
  send(message: DictationEditorCommand): Promise<EditorBridgeAnswer>;
}

/** The controller's editor ports over the editor's command bridge. */
export function dictationEditorPorts(bridge: DictationEditorBridge): Pick<WritingDictationPorts, 'capture' | 'apply' | 'flush' | 'focus'> {
  return {
    async capture() {
      const answer = await bridge.send({ kind: 'capture' });
      if (!answer.capture) throw new DictationError('document-changed');
      return { captureId: answer.capture.id, runId: `dictation-${answer.capture.id}` };
    },
    async apply(capture, text) {
      const answer = await bridge.send({ kind: 'dictation', captureId: capture.captureId, runId: capture.runId, text });
      return answer.applied === true ? { capture, blockId: capture.captureId } : undefined;
    },
    async flush() {
      const answer = await bridge.send({ kind: 'flush' });
      if (answer.applied !== true) throw new DictationError('document-changed');
    },
    focus(blockId) {
      void bridge.send({ kind: 'focus', captureId: blockId }).catch(() => undefined);
    },
  };
}
