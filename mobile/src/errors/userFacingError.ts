import type { i18n as I18n } from 'i18next';
import { ApiError } from '@/api/ApiError';
import { isDiskFullError } from '@/database/sqliteError';
import { i18n as sharedI18n } from '@/i18n';
import { SyncError } from '@/sync/errors';

const SYNC_TEXTS = new Set([
  'provider-unavailable', 'permission-revoked', 'authentication-required', 'network-unavailable', 'rate-limited',
  'quota-exceeded', 'account-mismatch', 'conflict',
]);

// Identity and sign-in failures travel as their code in the message.
const ACCOUNT_TEXTS: Readonly<Record<string, string>> = {
  account_login_unavailable: 'account.errors.unavailable',
  account_login_failed: 'account.errors.failed',
  account_login_cancelled: 'account.errors.cancelled',
  authentication_in_progress: 'account.errors.inProgress',
  account_sign_in_required: 'account.errors.signInRequired',
  account_identity_conflict: 'account.errors.identityConflict',
  session_changed: 'account.errors.sessionChanged',
};

const isError = (value: unknown): value is Error => value instanceof Error;

// The error and its causes, each once (a cause chain may loop).
function causeChain(error: unknown): Error[] {
  const chain: Error[] = [];
  for (let current: unknown = error; isError(current) && !chain.includes(current); current = current.cause) chain.push(current);
  return chain;
}

function catalogueTexts(i18n: I18n): Set<string> {
  const texts = new Set<string>();
  const visit = (node: unknown) => {
    if (typeof node === 'string') texts.add(node);
    else if (typeof node === 'object' && node !== null) Object.values(node).forEach(visit);
  };
  visit(i18n.getResourceBundle(i18n.language, 'translation'));
  return texts;
}

const escapeRegExp = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
// The sync services' own texts, which name the provider.
const SYNC_TEXT_KEYS = ['errors.sync', 'my.syncErrors'];

// Whether `message` is one of the sync services' texts in the current language, its placeholders filled.
function isSyncText(message: string, i18n: I18n): boolean {
  return SYNC_TEXT_KEYS.some((key) => {
    const texts = i18n.t(key, { returnObjects: true });
    return typeof texts === 'object' && texts !== null && Object.values(texts).some((text) => typeof text === 'string'
      && new RegExp(`^${text.split(/\{\{[^}]*\}\}/).map(escapeRegExp).join('.+')}$`, 's').test(message));
  });
}

/**
 * The one translation of any error into the text a writer sees: a sync failure keeps the text the sync
 * services gave it (naming the provider), else gets its code's text; backend failures get their own
 * texts, so does a full disk under the local database; an error that already carries a catalogue text
 * keeps it; anything else the fallback.
 */
export function userFacingError(error: unknown, fallback = 'errors.api.internal_error', i18n: I18n = sharedI18n): string {
  if (isError(error) && error.name === 'CloudSwitchNeedsSourceError') {
    return i18n.t('my.cloudSwitchNeedsSource', { provider: (error as { providerName?: unknown }).providerName });
  }
  if (causeChain(error).some((link) => link.name === 'GoogleDriveConnectionCancelledError')) {
    return i18n.t('common.externalAuthentication.cancelled');
  }
  if (error instanceof SyncError) {
    if (isSyncText(error.message, i18n)) return error.message;
    return i18n.t(SYNC_TEXTS.has(error.code) ? `my.syncErrors.${error.code}` : 'my.syncErrors.unknown');
  }
  if (error instanceof ApiError) {
    if (error.messageKey !== undefined && i18n.exists(error.messageKey)) return i18n.t(error.messageKey, error.messageParams);
    const codeKey = error.code === undefined ? undefined : `errors.api.${error.code.toLowerCase()}`;
    if (codeKey !== undefined && i18n.exists(codeKey)) return i18n.t(codeKey);
    return i18n.t('errors.api.requestFailed', { status: error.status });
  }
  if (isDiskFullError(error)) return i18n.t('errors.storage.full');
  if (isError(error) && Object.hasOwn(ACCOUNT_TEXTS, error.message)) return i18n.t(ACCOUNT_TEXTS[error.message]!);
  if (isError(error) && (catalogueTexts(i18n).has(error.message) || isSyncText(error.message, i18n))) return error.message;
  return i18n.t(fallback);
}
