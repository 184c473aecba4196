import { beforeAll, describe, expect, it } from 'vitest';
import { ApiError } from '@/api/ApiError';
import { baseI18nInitialization, i18n } from '@/i18n';
import { LocalTransactionError, SqliteError } from '@/database';
import { SyncError } from '@/sync/errors';
import { assertSuccessfulSync } from '@/sync/syncStatus';
import { userFacingError } from './userFacingError';

beforeAll(async () => {
  await baseI18nInitialization;
  await i18n.changeLanguage('en');
});

const DISK_FULL_TEXT = "Your device's storage is full, so your writing could not be saved. Free up some space; saving resumes on its own and nothing you wrote is lost.";
const diagnostic = { method: 'GET', path: '/api/v1/x' };
const apiError = (status: number, code?: string, messageKey?: string) =>
  new ApiError({ status, message: 'raw', diagnostic, ...(code ? { code } : {}), ...(messageKey ? { messageKey } : {}) });
const named = (name: string, extra: Record<string, unknown> = {}) => Object.assign(new Error('raw'), { name }, extra);

describe('userFacingError', () => {
  it.each([
    ['a sync error with a text of its own', new SyncError('rate-limited', 'raw'), 'Google Drive received too many requests. Try again shortly.'],
    ['a sync error without one', new SyncError('object-too-large', 'raw'), 'Could not sync. Try again shortly.'],
    ['a sync error that carries the sync services\' text', new SyncError('corrupt-remote-data', 'Check the Apple iCloud connection and permissions.'),
      'Check the Apple iCloud connection and permissions.'],
    ['a failed sync told in the services\' words', new SyncError('object-too-large', 'Could not sync with Apple iCloud.'), 'Could not sync with Apple iCloud.'],
    ['a sync error with the services\' text of its code', new SyncError('quota-exceeded', 'Your Google Drive storage is full.'), 'Your Google Drive storage is full.'],
    ['a sync on a disconnected library', new Error('Connect Apple iCloud before recovering your library.'), 'Connect Apple iCloud before recovering your library.'],
    ['an API error with a known message key', apiError(409, 'SOMETHING', 'errors.api.conflict'), 'The request conflicts with the current state.'],
    ['an API error known by its code only', apiError(404, 'NOT_FOUND'), 'The requested item was not found.'],
    ['an API error with an unknown code', apiError(418, 'TEAPOT'), 'API request failed (418).'],
    ['a cancelled Google connection deep in the causes', new Error('outer', { cause: new Error('mid', { cause: named('GoogleDriveConnectionCancelledError') }) }),
      'Google connection was canceled. You can connect again.'],
    ['a cloud switch that needs its source', named('CloudSwitchNeedsSourceError', { providerName: 'Google Drive' }),
      'Some images are only in Google Drive so far. Reconnect Google Drive so they can be downloaded before you switch.'],
    ['an error that already carries a catalogue text', new Error('Your Google Drive storage is full.'), 'Your Google Drive storage is full.'],
    ['a full disk under the database', new SqliteError('database or disk is full', 13), DISK_FULL_TEXT],
    ['a full disk in a rolled-back transaction', new LocalTransactionError(new SqliteError('database or disk is full', 13)), DISK_FULL_TEXT],
    ['a full disk told by another window', new Error('database or disk is full'), DISK_FULL_TEXT],
    ['a full disk in the platform\'s words', new Error('write failed', { cause: new Error('No space left on device') }), DISK_FULL_TEXT],
    ['another storage failure', new SqliteError('disk I/O error', 10), 'An unexpected error occurred.'],
    ['a cancelled account sign-in', new Error('account_login_cancelled'), 'Sign-in was cancelled.'],
    ['a sign-in that belongs to another library', new Error('account_identity_conflict'), 'This sign-in already belongs to another Tavrin library.'],
    ['anything else', new Error('local database initialization timed out'), 'An unexpected error occurred.'],
    ['a value that is not an error', 'boom', 'An unexpected error occurred.'],
  ])('%s', (_case, error, text) => {
    expect(userFacingError(error)).toBe(text);
  });

  it('keeps the text a refused sync gives, in the writer\'s language', async () => {
    const refused = (kind: 'failed' | 'action-required', code: string) => {
      const status = kind === 'failed' ? { kind, code, retryable: false } : { kind, code, pendingItems: 0 };
      try {
        assertSuccessfulSync({ connection: { kind: 'connected', accountId: 'a' }, status }, 'Apple iCloud');
      } catch (error) {
        return error;
      }
      throw new Error('the sync was not refused');
    };
    expect(userFacingError(refused('action-required', 'corrupt-remote-data'))).toBe('Check the Apple iCloud connection and permissions.');
    expect(userFacingError(refused('failed', 'object-too-large'))).toBe('Could not sync with Apple iCloud.');
    await i18n.changeLanguage('ko');
    try {
      expect(userFacingError(refused('action-required', 'unsupported-version'))).toBe(i18n.t('errors.sync.actionRequired', { provider: 'Apple iCloud' }));
    } finally {
      await i18n.changeLanguage('en');
    }
  });

  it('uses the caller\'s fallback, and a cause loop ends', () => {
    const loop = new Error('a');
    (loop as { cause?: unknown }).cause = loop;
    expect(userFacingError(loop, 'common.startup.failureDescription')).toBe(i18n.t('common.startup.failureDescription'));
  });
});
