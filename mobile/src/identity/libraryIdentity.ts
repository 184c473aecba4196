import { isRecord } from '@/records/checks';

/**
 * The identity a device belongs to, stored exactly as the backend returns it. Fields beyond the
 * named ones are kept unchanged.
 */
export interface LibraryIdentity {
  /** The identity id; it is also the library id. */
  id: string;
  /** "provisional" (recovery secret not yet bound) or "active". */
  status: string;
  /** "admin" marks the administrator identity. */
  role?: string;
  /** The library code: eight decimal digits, the first one 1 to 9. */
  displayUid: string;
  [field: string]: unknown;
}

/** The session fields the backend sends beside the identity; further fields are kept as received. */
export interface SessionFields {
  accessToken: string;
  refreshToken: string;
  /** ISO-8601 expiry of the access token. */
  expiresAt: string;
  [field: string]: unknown;
}

/** The stored device session: the identity, its session fields and the generation. */
export interface StoredSession extends SessionFields {
  identity: LibraryIdentity;
  /** Changes whenever the stored session stops being a refresh of the same identity. */
  generation: string;
}

/** The body of every backend answer that carries a session. */
export interface SessionResponse {
  data: { identity: LibraryIdentity; session: SessionFields };
}

/** How long before its expiry a session stops being used, in milliseconds. */
export const SESSION_USABLE_MARGIN_MS = 60_000;

/** The identity in JSON text: the text itself (`nested` false) or its `identity` field; null when unreadable. */
export function identityFromJson(text: string, nested: boolean): LibraryIdentity | null {
  try {
    const parsed: unknown = JSON.parse(text);
    return asLibraryIdentity(nested ? (isRecord(parsed) ? parsed.identity : undefined) : parsed);
  } catch {
    return null;
  }
}

/** The value as an identity when it is an object with a text id; anything else is null. */
export function asLibraryIdentity(value: unknown): LibraryIdentity | null {
  return isRecord(value) && typeof value.id === 'string' ? (value as LibraryIdentity) : null;
}

function hasSessionFields(value: Record<string, unknown>): boolean {
  return typeof value.accessToken === 'string' && typeof value.refreshToken === 'string'
    && typeof value.expiresAt === 'string';
}

/**
 * Reads stored session text. Text that is not JSON, or JSON without an identity or the token
 * fields, is null; a missing generation stays missing here (the caller adds and writes it back).
 */
export function parseStoredSession(text: string): (Omit<StoredSession, 'generation'> & { generation?: string }) | null {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return null;
  }
  if (!isRecord(parsed) || !hasSessionFields(parsed) || asLibraryIdentity(parsed.identity) === null) return null;
  const generation = parsed.generation;
  if (generation !== undefined && typeof generation !== 'string') return null;
  return parsed as Omit<StoredSession, 'generation'> & { generation?: string };
}

/** Checks a backend answer that should carry a session; anything else is refused with a clear error. */
export function parseSessionResponse(value: unknown): SessionResponse {
  const data = isRecord(value) ? value.data : undefined;
  if (!isRecord(data) || asLibraryIdentity(data.identity) === null || !isRecord(data.session) || !hasSessionFields(data.session)) {
    throw new Error('The backend answered without a valid session');
  }
  return value as SessionResponse;
}

/** True when the session's access token expires more than a minute after `now`. */
export function isSessionUsable(session: Pick<SessionFields, 'expiresAt'>, now: number): boolean {
  const expiry = Date.parse(session.expiresAt);
  return Number.isFinite(expiry) && expiry - now > SESSION_USABLE_MARGIN_MS;
}

/** The session to store for an identity: the identity first, then the session fields, then the generation. */
export function composeStoredSession(identity: LibraryIdentity, fields: SessionFields, generation: string): StoredSession {
  const { identity: _ignored, generation: _old, ...rest } = fields as SessionFields & { identity?: unknown; generation?: unknown };
  return { identity, ...rest, generation } as StoredSession;
}
