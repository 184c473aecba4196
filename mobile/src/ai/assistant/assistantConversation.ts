// The assistant's conversation of one document, kept in the preference storage. Saves of a document
// never overlap: a waiting save takes the newest record, and loads wait for the save in progress.

import type { StringStore } from '@/storage/stringStore';

/** The stored key of a document's conversation. */
export const conversationKey = (documentId: string) => `ai-conversation.v1.${documentId}`;

/** The editor's capture taken just before a request. */
export interface AssistantSnapshot {
  revision: number;
  activeBlockId: string | null;
  blockText: string;
  selection: { blockId: string | null; start: number; end: number };
}

/** The status of a turn. */
export type TurnStatus = 'streaming' | 'complete' | 'stopped' | 'error';

/** One exchange. The document it was asked about is not kept: it goes with the newest request only. */
export interface AssistantTurn {
  id: number;
  prompt: string;
  output: string;
  snapshot: AssistantSnapshot;
  status: TurnStatus;
}

/** A document's stored conversation. */
export interface AssistantConversation {
  prompt: string;
  model: string;
  turns: AssistantTurn[];
}

function validRecord(value: unknown): value is AssistantConversation {
  if (typeof value !== 'object' || value === null) return false;
  const record = value as Record<string, unknown>;
  return typeof record.prompt === 'string' && typeof record.model === 'string' && Array.isArray(record.turns);
}

interface DocumentSaves {
  running: Promise<void> | null;
  waiting: { record: AssistantConversation; done: Promise<void> } | null;
}

/** Loads and saves conversations in `store`. */
export function createAssistantConversations(store: StringStore) {
  const saves = new Map<string, DocumentSaves>();

  const write = async (documentId: string, record: AssistantConversation) => {
    // Older records kept the document with every turn; it is never written again.
    const turns = record.turns.map(({ context: _context, ...turn }: AssistantTurn & { context?: unknown }) => turn);
    await store.set(conversationKey(documentId), JSON.stringify({ prompt: record.prompt, model: record.model, turns }));
  };

  return {
    async loadAssistantConversation(documentId: string): Promise<AssistantConversation | undefined> {
      // A waiting save becomes the running one when its turn comes, so wait until neither is left.
      for (let pending = saves.get(documentId); pending && (pending.running || pending.waiting); pending = saves.get(documentId)) {
        await (pending.waiting?.done ?? pending.running)?.catch(() => undefined);
      }
      const text = await store.get(conversationKey(documentId));
      if (text === null) return undefined;
      let parsed: unknown;
      try {
        parsed = JSON.parse(text);
      } catch {
        return undefined;
      }
      if (!validRecord(parsed)) return undefined;
      const turns = parsed.turns.map((turn) => {
        const { context: _context, ...kept } = turn as AssistantTurn & { context?: unknown };
        return kept.status === 'streaming' ? { ...kept, status: 'stopped' as const } : kept;
      });
      return { prompt: parsed.prompt, model: parsed.model, turns };
    },

    saveAssistantConversation(documentId: string, record: AssistantConversation): Promise<void> {
      let entry = saves.get(documentId);
      if (!entry) {
        entry = { running: null, waiting: null };
        saves.set(documentId, entry);
      }
      const state = entry;
      if (state.waiting) {
        state.waiting.record = record;
        return state.waiting.done;
      }
      const start = async (): Promise<void> => {
        const waiting = state.waiting;
        if (!waiting) return;
        state.waiting = null;
        const running = write(documentId, waiting.record);
        state.running = running;
        try {
          await running;
        } finally {
          if (state.running === running) state.running = null;
          if (!state.running && !state.waiting) saves.delete(documentId);
        }
      };
      const previous = state.running ?? Promise.resolve();
      const done = previous.catch(() => undefined).then(start);
      state.waiting = { record, done };
      return done;
    },
  };
}
