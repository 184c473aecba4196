import { ApiError } from '@/api';
import { i18n } from '@/i18n';

/** An error whose message is the translation of `key` in the current language. */
export function translatedError(key: string): Error {
  return new Error(i18n.t(key));
}

/** The 401 answered locally when no usable session of the wanted identity exists. */
export function authenticationRequiredError(): ApiError {
  return new ApiError({
    status: 401,
    code: 'UNAUTHORIZED',
    message: i18n.t('my.accountDeletion.authenticationRequired'),
    diagnostic: { method: '', path: '' },
  });
}
