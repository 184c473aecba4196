import { afterEach, describe, expect, it } from 'vitest';
import { SHELL_UNAVAILABLE } from '@/shell';
import { installFakeShell, uninstallFakeShell } from '@/shell/fakeShell';
import { readReferenceFile, referenceFileBookmark } from './referenceFiles';

afterEach(() => uninstallFakeShell());

describe('reference files', () => {
  it('sends the path to the shell and rejects with its message as an Error', async () => {
    const shell = installFakeShell({
      answers: {
        reference_file_bookmark: { result: 'bookmark:QUJD' },
        read_reference_file: { error: 'Invalid bookmark' },
      },
    });
    await expect(referenceFileBookmark('/home/w/notes.txt')).resolves.toBe('bookmark:QUJD');
    await expect(readReferenceFile('bookmark:%%')).rejects.toThrow(new Error('Invalid bookmark'));
    expect(shell.calls).toEqual([
      { name: 'reference_file_bookmark', args: { path: '/home/w/notes.txt' } },
      { name: 'read_reference_file', args: { path: 'bookmark:%%' } },
    ]);
  });

  it('rejects with a clear error outside the shell', async () => {
    await expect(referenceFileBookmark('/a')).rejects.toThrow(new Error(SHELL_UNAVAILABLE));
    await expect(readReferenceFile('bookmark:QUJD')).rejects.toThrow(new Error(SHELL_UNAVAILABLE));
  });
});
