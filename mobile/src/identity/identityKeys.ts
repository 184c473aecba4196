/** Credential key of the stored device session. */
export const SESSION_KEY = 'identity.session';
/** Preference key of the last known identity, kept when the session is lost. */
export const CURRENT_IDENTITY_KEY = 'identity.current';
/** Preference key of the device UUID. */
export const DEVICE_ID_KEY = 'identity.device-id';
/** Preference key of the idempotency key of a bootstrap on a device without identity. */
export const BOOTSTRAP_REQUEST_KEY = 'identity.bootstrap-request';
/** Preference key prefix of the idempotency key of a bootstrap that replaces an identity. */
export const NEW_LIBRARY_KEY_PREFIX = 'identity.new-library:';
/** Preference key of the identity whose deletion the backend confirmed. */
export const DELETION_COMPLETED_KEY = 'identity.deletion-completed';
/** Credential key of the transition journal while an identity switch is under way. */
export const IDENTITY_TRANSITION_KEY = 'identity.pending-transition';
/** Preference key of the transition hint while an identity switch is under way. */
export const IDENTITY_TRANSITION_HINT_KEY = 'identity.pending-transition-hint';

/** Held for every read or write of the stored session, the remembered identity and the journal. */
export const IDENTITY_COMMIT_LOCK = 'tavrin.identity:commit';
/** Held by one bootstrap at a time. */
export const IDENTITY_BOOTSTRAP_LOCK = 'tavrin.identity:bootstrap';
/** Held by one session refresh at a time. */
export const IDENTITY_REFRESH_LOCK = 'tavrin.identity:refresh';
