// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { installFakeShell, uninstallFakeShell } from '@/shell/fakeShell';
import { OPEN_URL_COMMAND, openExternalLink } from './externalLinks';

afterEach(() => uninstallFakeShell());

describe('openExternalLink inside the shell', () => {
  it('hands web links to the shell opener and refuses every other scheme with a message', async () => {
    const shell = installFakeShell({ answers: { [OPEN_URL_COMMAND]: { result: null } } });
    await openExternalLink('https://example.com/a b');
    for (const href of ['javascript:alert(1)', 'file:///etc/passwd', 'tavrin://book/1', '#block:abc']) {
      await expect(openExternalLink(href)).rejects.toThrow(/./);
    }
    expect(shell.calls).toEqual([{ name: OPEN_URL_COMMAND, args: { url: 'https://example.com/a b' } }]);
  });

  it('reports a failed opening', async () => {
    installFakeShell({ answers: { [OPEN_URL_COMMAND]: { error: 'open_failed' } } });
    await expect(openExternalLink('http://example.com')).rejects.toBe('open_failed');
  });
});
