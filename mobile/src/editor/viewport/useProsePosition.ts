import { useCallback, useContext, useEffect, useRef, useState } from 'react';
import { preferencesStorage } from '@/storage';
import { PositionSourcesContext } from './positionSources';
import { type ProsePosition, ProsePositionStore } from './prosePosition';

/** The device's one position store over the preference storage. */
export const prosePositionStore = new ProsePositionStore(preferencesStorage);

/** What the editor starts from and how it keeps its position. */
export interface ProsePositionHandle {
  readonly initial: ProsePosition | undefined;
  readonly ready: boolean;
  record(position: ProsePosition, documentUpdatedAt: string): Promise<void>;
}

/**
 * The saved position of a document for its current time: the stored position, else the last writing session
 * when it names this document at the same time. Without an identity nothing is read or written.
 */
export function useProsePosition(documentId: string, documentUpdatedAt: string): ProsePositionHandle {
  const sources = useContext(PositionSourcesContext);
  const [state, setState] = useState<{ initial?: ProsePosition; ready: boolean }>({ ready: false });
  const identity = useRef<Promise<string | null> | null>(null);
  identity.current ??= sources.identity().catch(() => null);
  const time = useRef(documentUpdatedAt);

  useEffect(() => {
    let live = true;
    void (async () => {
      let initial: ProsePosition | undefined;
      try {
        const id = await identity.current;
        if (id !== null) {
          initial = await prosePositionStore.read(id, documentId, time.current);
          if (initial === undefined) {
            const session = await sources.readResume(id);
            if (session && session.documentId === documentId && session.editorVersion === 2
              && session.documentUpdatedAt === time.current && session.proseSelection) {
              initial = { ...session.proseSelection, scrollTop: session.editorScroll };
            }
          }
        }
      } catch {
        initial = undefined;
      }
      if (live) setState({ initial, ready: true });
    })();
    return () => {
      live = false;
    };
  }, [documentId]);

  const record = useCallback(async (position: ProsePosition, updatedAt: string) => {
    const id = await identity.current;
    if (id !== null) await prosePositionStore.write(id, documentId, updatedAt, position);
  }, [documentId]);

  return { initial: state.initial, ready: state.ready, record };
}
