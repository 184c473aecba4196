/** Namespace of the preference store. */
export const PREFERENCES_NAMESPACE = 'tavrin.preferences';
/** Namespace of the credential store. */
export const CREDENTIALS_NAMESPACE = 'tavrin.credentials';
/** Namespace of the diagnostics store. */
export const DIAGNOSTICS_NAMESPACE = 'tavrin.diagnostics';
/** Persistent key of the credential key registry (a JSON array of bare keys). */
export const CREDENTIAL_KEYS_REGISTRY = 'tavrin.credential-keys';
/** Persistent key under which the query cache keeps its snapshot. */
export const QUERY_CACHE_KEY = 'TAVRIN_QUERY_CACHE';
/** Persistent key that holds "true" while a device reset is pending. */
export const DEVICE_RESET_PENDING = 'TAVRIN_DEVICE_RESET_PENDING';
/** Broadcast channel over which the tabs of one origin share their credentials. */
export const TAB_SESSION_CHANNEL = 'tavrin.session.v1';
