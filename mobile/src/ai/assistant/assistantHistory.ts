// The history a request carries: earlier finished answers, without the document they were asked about.

import type { AIMessage } from '../providers/aiProvider';
import type { AssistantTurn } from './assistantConversation';
import { normalizeAIResult } from './normalizeAIResult';

/** Most earlier turns a request carries. */
export const HISTORY_TURNS = 49;

/**
 * The last 49 complete turns with an answer, oldest first, as a user message (the prompt alone) and an
 * assistant message (the normalised answer) each. The document goes once, with the newest request, so
 * a long conversation over a long document does not send it again for every turn.
 */
export function assistantHistory(turns: readonly AssistantTurn[]): AIMessage[] {
  return turns
    .filter((turn) => turn.status === 'complete' && turn.output.trim() !== '')
    .slice(-HISTORY_TURNS)
    .flatMap((turn): AIMessage[] => [
      { role: 'user', content: turn.prompt },
      { role: 'assistant', content: normalizeAIResult(turn.output) },
    ]);
}
