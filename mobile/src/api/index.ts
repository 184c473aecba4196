export { ApiError } from './ApiError';
export type { ApiErrorDiagnostic } from './ApiError';
export {
  apiBaseUrl, apiFetch, apiRequest, setAccessTokenProvider, setApiMessageLocalizer, setTokenRefreshHandler,
} from './apiClient';
export type { AccessTokenProvider, ApiFetchOptions, ApiMessageLocalizer, TokenRefreshHandler } from './apiClient';
export { MobileEnvSchema, env, parseMobileEnv } from './env';
export type { MobileEnv } from './env';
export { resolveApiUrl } from './resolveApiUrl';
export { appConfiguration, iCloudContainerIdentifier } from './appConfiguration';
export type { AppConfiguration } from './appConfiguration';
