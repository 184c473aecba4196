import type { SqlParameter } from './databaseHandle';

/** The statement calls that travel between windows. */
export type SharedMethod = 'execAsync' | 'runAsync' | 'getFirstAsync' | 'getAllAsync';

/** One call of a window, sent to the owner when this window is not the owner. */
export interface SharedRequest {
  /** Random UUID of this call. */
  id: string;
  method: SharedMethod;
  sql: string;
  /** Absent for "execAsync". */
  parameters?: SqlParameter[];
  /** The transaction the statement belongs to; absent outside a transaction. */
  transaction?: string;
}

/** The owner's answer: `result`, or `error` holding the failure's message. */
export type SharedAnswer = { response: string; result?: unknown } | { response: string; error: string };

const METHODS: readonly string[] = ['execAsync', 'runAsync', 'getFirstAsync', 'getAllAsync'];

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null;
}

/** The request carried by a channel message, or null when the message is not a well-formed request. */
export function readSharedRequest(message: unknown): SharedRequest | null {
  if (!isRecord(message) || !isRecord(message.request)) return null;
  const { id, method, sql, parameters, transaction } = message.request;
  if (typeof id !== 'string' || typeof method !== 'string' || !METHODS.includes(method) || typeof sql !== 'string') return null;
  if (parameters !== undefined && !Array.isArray(parameters)) return null;
  if (transaction !== undefined && typeof transaction !== 'string') return null;
  return {
    id, method: method as SharedMethod, sql,
    ...(parameters ? { parameters: parameters as SqlParameter[] } : {}),
    ...(transaction !== undefined ? { transaction } : {}),
  };
}

/** The answer carried by a channel message, or null when the message is not a well-formed answer. */
export function readSharedAnswer(message: unknown): SharedAnswer | null {
  if (!isRecord(message) || typeof message.response !== 'string') return null;
  if ('error' in message) return { response: message.response, error: String(message.error) };
  return { response: message.response, result: message.result };
}
