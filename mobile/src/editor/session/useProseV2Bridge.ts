import { useCallback, useEffect, useRef, useState } from 'react';
import type { SurfaceIdentity } from '@/editor/prose';
import type { WritingCommand, WritingCommandResult } from '@/editor/surface';

/** Most commands that may wait for the surface's answer at once. */
export const BRIDGE_LIMIT = 64;

/** A command as the session sends it: the bridge adds the id and the identity. */
export type WritingCommandRequest = Omit<WritingCommand, 'id' | 'identity'>;

/** The command channel between a writing session and its surface. */
export interface ProseV2Bridge {
  readonly commands: readonly WritingCommand[];
  send(command: WritingCommandRequest): Promise<WritingCommandResult>;
  receive(result: WritingCommandResult): void;
}

/**
 * Commands for the surface of `identity`, each answered once. Beyond 64 waiting commands, or after the session
 * went, a command is answered at once as not applied; every command still waiting at unmount is answered so too.
 */
export function useProseV2Bridge(identity: SurfaceIdentity): ProseV2Bridge {
  const [commands, setCommands] = useState<readonly WritingCommand[]>([]);
  const waiting = useRef(new Map<number, (result: WritingCommandResult) => void>());
  const next = useRef(0);
  const live = useRef(true);

  useEffect(() => {
    live.current = true;
    const pending = waiting.current;
    return () => {
      live.current = false;
      for (const [id, resolve] of pending) resolve({ id, applied: false });
      pending.clear();
    };
  }, []);

  const send = useCallback((request: WritingCommandRequest): Promise<WritingCommandResult> => {
    next.current += 1;
    const id = next.current;
    if (!live.current || waiting.current.size >= BRIDGE_LIMIT) return Promise.resolve({ id, applied: false });
    const command: WritingCommand = { ...request, id, identity };
    return new Promise((resolve) => {
      waiting.current.set(id, resolve);
      setCommands((list) => [...list, command]);
    });
  }, [identity]);

  const receive = useCallback((result: WritingCommandResult) => {
    const resolve = waiting.current.get(result.id);
    waiting.current.delete(result.id);
    setCommands((list) => list.filter((command) => command.id !== result.id));
    resolve?.(result);
  }, []);

  return { commands, send, receive };
}
