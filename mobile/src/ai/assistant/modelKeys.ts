// Model keys: how a chosen model is remembered, and how a remembered key finds its model again.

import type { AIModelEntry } from '../server/serverAI';

/** The key of a model: [provider, id] for a server model, [provider, id, connectionId] for a personal one. */
export function aiModelKey(entry: Pick<AIModelEntry, 'provider' | 'id' | 'connectionId'>): string {
  return JSON.stringify(entry.connectionId === undefined ? [entry.provider, entry.id] : [entry.provider, entry.id, entry.connectionId]);
}

/** True for the key of a personal model. */
export function isPersonalAISelection(key: string): boolean {
  try {
    const parsed: unknown = JSON.parse(key);
    return Array.isArray(parsed) && parsed.length === 3 && typeof parsed[2] === 'string';
  } catch {
    return false;
  }
}

/** The entry of `key`; else, for keys older versions stored as a bare model id, the OpenAI server model of that id. */
export function findAIModel(list: readonly AIModelEntry[], key: string): AIModelEntry | undefined {
  return list.find((entry) => aiModelKey(entry) === key)
    ?? list.find((entry) => entry.connectionId === undefined && entry.provider === 'openai' && entry.id === key);
}

/** The first server model; personal models are never chosen by default. */
export function defaultAIModel(list: readonly AIModelEntry[]): AIModelEntry | undefined {
  return list.find((entry) => entry.connectionId === undefined);
}

/** The model a request uses: the chosen one, else (unless a personal one was chosen) the default. */
export function resolveAIModel(list: readonly AIModelEntry[], key: string): AIModelEntry | undefined {
  return findAIModel(list, key) ?? (isPersonalAISelection(key) ? undefined : defaultAIModel(list));
}

/**
 * The key to keep once the list is known: a server key that matches nothing becomes the default's (or
 * empty), one that matches under another spelling becomes its entry's key; a personal key stays as it
 * is, so the writer sees that its connection is gone.
 */
export function settledAIModelKey(list: readonly AIModelEntry[], key: string): string {
  if (isPersonalAISelection(key)) return key;
  const found = findAIModel(list, key);
  if (found) return aiModelKey(found);
  const fallback = defaultAIModel(list);
  return fallback ? aiModelKey(fallback) : '';
}
