import { beforeAll, describe, expect, it } from 'vitest';
import type { TFunction } from 'i18next';
import { ApiError } from '@/api';
import { offersLocalOnly, pendingDeletion } from './recoveryFailure';
import { recoveryProviderOptions } from './useOnboardingRecovery';

let t: TFunction;
beforeAll(async () => {
  const { i18n, baseI18nInitialization } = await import('@/i18n');
  await baseI18nInitialization;
  await i18n.changeLanguage('en');
  t = i18n.t.bind(i18n) as TFunction;
});

const apiError = (messageKey: string | undefined, messageParams?: Record<string, unknown>) =>
  new ApiError({ status: 409, message: 'refused', messageKey, messageParams, diagnostic: { method: 'POST', path: '/api/v1/recovery/restore' } });
const scheduled = { userId: 'lib-1', scheduledAt: '2030-05-01T00:00:00.000Z', days: 12 };

describe('pendingDeletion', () => {
  it.each<[string, unknown, typeof scheduled | null]>([
    ['a scheduled deletion', apiError('libraryTransfer.deletionPending', scheduled), scheduled],
    ['one without days', apiError('libraryTransfer.deletionPending', { ...scheduled, days: '12' }), null],
    ['one with a time that does not parse', apiError('libraryTransfer.deletionPending', { ...scheduled, scheduledAt: 'soon' }), null],
    ['one without a user', apiError('libraryTransfer.deletionPending', { ...scheduled, userId: 7 }), null],
    ['one without parameters', apiError('libraryTransfer.deletionPending'), null],
    ['another API error', apiError('libraryTransfer.recoveryRejected', scheduled), null],
    ['a plain error with the same text', new Error('libraryTransfer.deletionPending'), null],
  ])('%s', (_, error, found) => {
    expect(pendingDeletion(error)).toEqual(found);
  });
});

describe('offersLocalOnly', () => {
  it.each<[string, () => unknown, boolean]>([
    ['a refused recovery', () => apiError('libraryTransfer.recoveryRejected'), true],
    ['a cloud without recovery information', () => new Error(t('appMessages.message218')), true],
    ['a record of another provider', () => new Error(t('appMessages.message165')), true],
    ['another API error', () => apiError('account.signInRequired'), false],
    ['a cancelled sign-in', () => new Error('account_login_cancelled'), false],
    ['a text that is not an error', () => t('appMessages.message218'), false],
  ])('%s: %s', (_, error, offered) => {
    expect(offersLocalOnly(error(), t)).toBe(offered);
  });
});

describe('recoveryProviderOptions', () => {
  const provider = (kind: 'google-drive' | 'icloud', available: boolean) => ({ kind, availability: { available } });
  it.each<[string, ReturnType<typeof provider>[], [string, boolean][]]>([
    ['no registered provider: Google Drive, unavailable', [], [['google-drive', false]]],
    ['Google Drive only', [provider('google-drive', true)], [['google-drive', true]]],
    ['both, iCloud available', [provider('icloud', true), provider('google-drive', false)], [['google-drive', false], ['icloud', true]]],
    ['iCloud listed but unavailable', [provider('google-drive', true), provider('icloud', false)], [['google-drive', true], ['icloud', false]]],
  ])('%s', (_, providers, options) => {
    expect(recoveryProviderOptions(providers).map((option) => [option.kind, option.available])).toEqual(options);
  });
});
