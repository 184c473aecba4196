// The application's one server AI client.

import { ApiError, apiFetch, apiRequest } from '@/api';
import { i18n } from '@/i18n';
import { ensureMobileIdentitySession } from '@/identity/mobileIdentity';
import { createUuid } from '@/storage/randomness';
import { deviceAI, deviceAIEnabled } from '../deviceAI';
import { STREAM_INTERRUPTED_KEY } from './completionStream';
import { createServerAI } from './serverAI';

export const serverAI = createServerAI({
  ensureSession: () => ensureMobileIdentitySession(),
  apiFetch: (path, init) => apiFetch(path, init),
  apiRequest: (path, init) => apiRequest(path, init),
  isApiError400: (error) => error instanceof ApiError && error.status === 400,
  personal: deviceAI,
  personalEnabled: deviceAIEnabled,
  createId: createUuid,
  interruptedMessage: () => i18n.t(STREAM_INTERRUPTED_KEY),
});

export const {
  getAIModels, streamAICompletion, getAIUsage, getPersonalAIConnections, savePersonalAIConnection, deletePersonalAIConnection,
} = serverAI;
/** The assistant panel's names for the same calls. */
export const loadWritingModels = getAIModels;
export const requestWritingAssistance = streamAICompletion;

export { completionMessages, createServerAI, CONTEXT_SYSTEM_MESSAGE, PERSONAL_AI_UNAVAILABLE } from './serverAI';
export type {
  AICompletionOptions, AIModelEntry, AIModelList, AIUsageRecord, PersonalAIConnections, ServerAI,
} from './serverAI';
export { CompletionEventBuffer, INCOMPLETE_STREAM, readCompletionStream } from './completionStream';
