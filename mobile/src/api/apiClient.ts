import { ApiError } from './ApiError';
import { env } from './env';
import { resolveApiUrl } from './resolveApiUrl';

/** Supplies the device session's current token, or null without a session. */
export type AccessTokenProvider = () => Promise<string | null>;
/** Renews the session after the server rejected `rejectedToken`; null means no new token. */
export type TokenRefreshHandler = (rejectedToken: string) => Promise<string | null>;
/** Translates a message key with its parameters, or answers undefined when the catalogue lacks it. */
export type ApiMessageLocalizer = (key: string, params?: Record<string, unknown>) => string | undefined;

/** Options of one backend call. */
export interface ApiFetchOptions {
  /** Send the device token (default true). */
  authenticated?: boolean;
  /** Renew the session once after a 401 (default true). */
  retryAuthentication?: boolean;
}

/** The recovery path whose rejection gets a message of its own. */
const RECOVERY_RESTORE_PATH = '/api/v1/recovery/restore';
const RECOVERY_REJECTED_SERVER_MESSAGE = 'Recovery credential or cloud account is invalid';

let accessTokenProvider: AccessTokenProvider = async () => null;
let tokenRefreshHandler: TokenRefreshHandler = async () => null;
let messageLocalizer: ApiMessageLocalizer = () => undefined;

/** Installs the source of the device token (the device identity does this when it loads). */
export function setAccessTokenProvider(provider: AccessTokenProvider): void {
  accessTokenProvider = provider;
}

/** Installs the session renewal used after a 401. */
export function setTokenRefreshHandler(handler: TokenRefreshHandler): void {
  tokenRefreshHandler = handler;
}

/** Installs the translation of error messages. */
export function setApiMessageLocalizer(localizer: ApiMessageLocalizer): void {
  messageLocalizer = localizer;
}

/** The backend's base address, fixed when this module loads. */
export const apiBaseUrl: string = resolveApiUrl(env);

interface ErrorBody {
  code?: string;
  messageKey?: string;
  message?: string;
  messageParams?: Record<string, unknown>;
}

const optionalText = (value: unknown) => (typeof value === 'string' ? value : undefined);

async function readErrorBody(response: Response): Promise<ErrorBody> {
  let parsed: unknown;
  try {
    parsed = await response.json();
  } catch {
    return {};
  }
  const error = typeof parsed === 'object' && parsed !== null ? (parsed as { error?: unknown }).error : undefined;
  if (typeof error !== 'object' || error === null) return {};
  const fields = error as Record<string, unknown>;
  const params = fields.messageParams;
  return {
    code: optionalText(fields.code),
    messageKey: optionalText(fields.messageKey),
    message: optionalText(fields.message),
    messageParams: typeof params === 'object' && params !== null && !Array.isArray(params) ? (params as Record<string, unknown>) : undefined,
  };
}

function withHeaders(init: RequestInit, token: string | null): RequestInit {
  const headers = new Headers({ accept: 'application/json' });
  if (token !== null) headers.set('authorization', `Device ${token}`);
  new Headers(init.headers).forEach((value, name) => headers.set(name, value));
  return { ...init, headers };
}

async function toApiError(response: Response, path: string, method: string): Promise<ApiError> {
  const body = await readErrorBody(response);
  const pathOnly = path.split('?')[0];
  const requestId = response.headers.get('x-request-id') ?? undefined;
  console.warn(`[TavrinAPI] ${JSON.stringify({
    origin: apiBaseUrl,
    path: pathOnly,
    method,
    http: response.status,
    code: body.code,
    messageKey: body.messageKey,
    serverMessage: pathOnly === RECOVERY_RESTORE_PATH ? body.message : undefined,
    requestId,
  })}`);
  const recoveryRejected = path === RECOVERY_RESTORE_PATH && response.status === 401
    && body.message === RECOVERY_REJECTED_SERVER_MESSAGE;
  const messageKey = recoveryRejected ? 'libraryTransfer.recoveryRejected' : body.messageKey;
  const message = (messageKey !== undefined ? messageLocalizer(messageKey, body.messageParams) : undefined)
    ?? messageLocalizer('errors.api.requestFailed', { status: response.status })
    ?? 'API_REQUEST_FAILED';
  return new ApiError({
    status: response.status,
    message,
    code: body.code,
    messageKey,
    messageParams: body.messageParams,
    diagnostic: { method, path, serverMessage: body.message, requestId },
  });
}

/**
 * Sends a request to the backend and returns a 200–299 answer; any other answer becomes an
 * `ApiError`. A 401 to a request that carried a token renews the session once and repeats the
 * request; network errors and errors of the token functions propagate unchanged.
 */
export async function apiFetch(path: string, init: RequestInit = {}, options: ApiFetchOptions = {}): Promise<Response> {
  const url = `${apiBaseUrl}${path.startsWith('/') ? '' : '/'}${path}`;
  const method = init.method ?? 'GET';
  const token = options.authenticated === false ? null : await accessTokenProvider();
  let response = await fetch(url, withHeaders(init, token));
  if (response.status === 401 && token !== null && options.retryAuthentication !== false) {
    const renewed = await tokenRefreshHandler(token);
    if (renewed !== null) response = await fetch(url, withHeaders(init, renewed));
  }
  if (response.ok) return response;
  throw await toApiError(response, path, method);
}

/** `apiFetch`, then the answer's body parsed as JSON (a parse failure rejects). */
export async function apiRequest<T = unknown>(path: string, init: RequestInit = {}, options: ApiFetchOptions = {}): Promise<T> {
  const response = await apiFetch(path, init, options);
  return (await response.json()) as T;
}
