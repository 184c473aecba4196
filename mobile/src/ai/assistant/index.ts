export { aiModelKey, defaultAIModel, findAIModel, isPersonalAISelection, resolveAIModel, settledAIModelKey } from './modelKeys';
export { normalizeAIResult } from './normalizeAIResult';
export { assistantHistory, HISTORY_TURNS } from './assistantHistory';
export { conversationKey, createAssistantConversations } from './assistantConversation';
export type { AssistantConversation, AssistantSnapshot, AssistantTurn, TurnStatus } from './assistantConversation';
import { preferencesStorage } from '@/storage/stores';
import { createAssistantConversations } from './assistantConversation';

const conversations = createAssistantConversations(preferencesStorage);
export const { loadAssistantConversation, saveAssistantConversation } = conversations;
