import { i18n } from '@/i18n';

/** Shortest acceptable secret, unless it is a four-digit PIN. */
export const MIN_PASSWORD_LENGTH = 6;
/** Longest acceptable secret, in UTF-16 code units. */
export const MAX_PASSWORD_LENGTH = 128;

/** True for exactly four ASCII digits: the short PIN. */
export function isFourDigitPin(secret: string): boolean {
  return /^[0-9]{4}$/.test(secret);
}

/**
 * The message to show for an unacceptable secret, or nothing: a four-digit PIN and any secret of 6 to 128
 * UTF-16 code units are acceptable.
 */
export function validatePassword(secret: string): string | undefined {
  if (secret.length < MIN_PASSWORD_LENGTH && !isFourDigitPin(secret)) return i18n.t('appMessages.message136');
  if (secret.length > MAX_PASSWORD_LENGTH) return i18n.t('appMessages.message135');
  return undefined;
}

/** Fails with the `validatePassword` message when `secret` is not acceptable. */
export function assertAcceptablePassword(secret: string): void {
  const problem = validatePassword(secret);
  if (problem !== undefined) throw new Error(problem);
}
