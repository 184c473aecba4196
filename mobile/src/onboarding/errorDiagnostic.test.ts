import { describe, expect, it } from 'vitest';
import { ApiError } from '@/api';
import { errorDiagnostic } from './errorDiagnostic';

const api = (diagnostic: ApiError['diagnostic'], code?: string) =>
  new ApiError({ status: 409, message: 'This cloud is bound to another library.', code, diagnostic });

const chain = (depth: number): Error => {
  let error = new Error('level 0');
  for (let level = 1; level <= depth; level += 1) error = new Error(`level ${level}`, { cause: error });
  return error;
};

describe('errorDiagnostic', () => {
  it.each<[string, unknown, string]>([
    ['an API error with every detail',
      api({ method: 'POST', path: '/api/v1/recovery/restore', serverMessage: 'Recovery credential or cloud account is invalid', requestId: 'req-7' }, 'CONFLICT'),
      'POST /api/v1/recovery/restore\nHTTP 409 · CONFLICT\nRecovery credential or cloud account is invalid\nRequest ID: req-7'],
    ['an API error without details', api({ method: '', path: '' }), 'API request\nHTTP 409\nThis cloud is bound to another library.'],
    ['an error with a string code', Object.assign(new TypeError('bad input'), { code: 'E_INPUT' }), 'TypeError · E_INPUT: bad input'],
    ['an error with a number code', Object.assign(new Error('busy'), { code: 5 }), 'Error: busy'],
    ['a named error', Object.assign(new Error('library-creation-settings-failed'), { name: 'LibraryCreationPersistenceError' }), 'LibraryCreationPersistenceError: library-creation-settings-failed'],
    ['a string', 'session_changed', 'session_changed'],
    ['a number', 42, 'Unknown error (no diagnostic message)'],
    ['nothing', undefined, 'Unknown error (no diagnostic message)'],
  ])('%s', (_, error, text) => {
    expect(errorDiagnostic(error)).toBe(text);
  });

  it('follows causes, an API error among them, and names each level', () => {
    const cause = api({ method: 'POST', path: '/api/v1/identity/bootstrap' });
    const error = new Error('library-creation-settings-failed', { cause });
    expect(errorDiagnostic(error)).toBe('Error: library-creation-settings-failed\nCaused by:\nPOST /api/v1/identity/bootstrap\nHTTP 409\nThis cloud is bound to another library.');
  });

  it('stops after five levels of causes and at an error that causes itself', () => {
    const lines = errorDiagnostic(chain(8)).split('\n');
    expect(lines.filter((line) => line === 'Caused by:')).toHaveLength(5);
    expect(lines.at(-1)).toBe('Error: level 3');
    const looping = new Error('loop');
    Object.defineProperty(looping, 'cause', { value: looping });
    expect(errorDiagnostic(looping)).toBe('Error: loop');
  });
});
