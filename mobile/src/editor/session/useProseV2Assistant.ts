import { useCallback, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { AssistantSnapshot } from '@/ai/assistant';
import type { WritingAssistantEditor } from '@/editor/assistant';
import { exportManuscript } from '@/editor/markdown';
import type { SurfaceCapture } from '@/editor/surface';
import type { ProseV2Bridge } from './useProseV2Bridge';

/** Error of a snapshot the editor could not give. */
export const CAPTURE_EXPIRED = 'CAPTURE_EXPIRED';

/** What the assistant panel may do with the editor. */
export type AssistantAdapter = WritingAssistantEditor;

// The assistant's view of a capture. Its block ids carry the capture's id, which is how an answer finds the
// paragraph and selection it was asked about again.
function assistantSnapshot(capture: SurfaceCapture): AssistantSnapshot {
  const length = capture.blockText.length;
  const offset = (position: number) => Math.min(length, Math.max(0, position - capture.blockFrom));
  return {
    revision: capture.snapshot.revision,
    activeBlockId: capture.id,
    blockText: capture.blockText,
    selection: { blockId: capture.id, start: offset(capture.from), end: offset(capture.to) },
  };
}

/**
 * The writing assistant's adapter over the editor bridge: snapshots are captures, an answer goes in through
 * the "ai" command at the capture it was asked from, and the last AI edit can be undone while the document
 * is as it left it (a refused undo leaves it undoable).
 */
export function useProseV2Assistant(bridge: ProseV2Bridge, documentId: string, savedBody: () => string) {
  const { t } = useTranslation();
  const [notice, setNotice] = useState('');
  const [undoCapture, setUndoCapture] = useState<string | null>(null);
  const lastCapture = useRef<{ id: string; body: string } | null>(null);
  const send = bridge.send;

  const capture = useCallback(async () => {
    const result = await send({ kind: 'capture' });
    if (!result.applied || !result.capture) throw new Error(CAPTURE_EXPIRED);
    lastCapture.current = { id: result.capture.id, body: exportManuscript(result.capture.snapshot) };
    return result.capture;
  }, [send]);

  const close = useCallback(() => {
    const last = lastCapture.current;
    if (last) void send({ kind: 'focus', captureId: last.id });
  }, [send]);

  const adapter = useMemo<AssistantAdapter>(() => ({
    get document() {
      return { id: documentId, body: lastCapture.current?.body ?? savedBody() };
    },
    snapshot: async () => assistantSnapshot(await capture()),
    apply: async (action, text, snapshot) => {
      const result = await send({ kind: 'ai', action, text, ...(snapshot.activeBlockId !== null ? { captureId: snapshot.activeBlockId } : {}) });
      if (!result.applied) return { kind: 'conflict', message: t('reading.aiConflict') };
      setUndoCapture(result.capture?.id ?? null);
      setNotice('');
      return { kind: 'applied' };
    },
    undo: async () => {
      if (undoCapture === null) return;
      const result = await send({ kind: 'undo', captureId: undoCapture });
      if (result.applied) setUndoCapture(null);
      setNotice(result.applied ? '' : t('reading.aiConflict'));
    },
    canUndo: undoCapture !== null,
    close,
  }), [documentId, savedBody, capture, send, t, undoCapture, close]);

  return { adapter, notice, close };
}
