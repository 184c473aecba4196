import { afterEach, describe, expect, it } from 'vitest';
import { Channel } from './channel';
import { installFakeShell, uninstallFakeShell } from './fakeShell';
import { isInsideShell } from './internals';
import { SHELL_UNAVAILABLE, invoke } from './invoke';

afterEach(() => uninstallFakeShell());

describe('shell client', () => {
  it('knows when it runs outside the shell', async () => {
    expect(isInsideShell()).toBe(false);
    await expect(invoke('anything')).rejects.toBe(SHELL_UNAVAILABLE);
    expect(() => new Channel()).toThrow(SHELL_UNAVAILABLE);
  });

  it('resolves with the result and rejects with the plain error text', async () => {
    installFakeShell({ answers: { ok: { result: { a: 1 } }, bad: { error: 'invalid args `url` for command `bad`' } } });
    expect(isInsideShell()).toBe(true);
    await expect(invoke('ok')).resolves.toEqual({ a: 1 });
    await expect(invoke('bad')).rejects.toBe('invalid args `url` for command `bad`');
    await expect(invoke('missing')).rejects.toBe('unknown command missing');
  });

  it('sends a channel as its text form and delivers its messages in index order', async () => {
    const received: unknown[] = [];
    const shell = installFakeShell({
      handlers: {
        stream(args, control) {
          const id = Number(String(args.channel).split(':')[1]);
          control.sendAt(id, 2, 'c');
          control.sendAt(id, 0, 'a');
          control.sendAt(id, 1, 'b');
          return null;
        },
      },
    });
    const channel = new Channel<string>((message) => received.push(message));
    await invoke('stream', { channel });
    expect(shell.calls[0].args).toEqual({ channel: `__CHANNEL__:${channel.id}` });
    expect(received).toEqual(['a', 'b', 'c']);
    channel.close();
    shell.send(channel.id, 'late');
    expect(received).toEqual(['a', 'b', 'c']);
    expect(shell.openChannels()).toEqual([]);
  });
});
