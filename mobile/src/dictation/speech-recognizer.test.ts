import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { installFakeShell, uninstallFakeShell, type FakeShellControl } from '@/shell/fakeShell';

import { DictationError } from './DictationError';
import type { RecognizerEvent } from './recognition';
import { createDesktopSpeechRecognizer } from './speech-recognizer';

// The shell's dictation command as the page sees it: queued events per poll, scripted failures.
function fakeBridge() {
  const bridge = {
    queue: [] as RecognizerEvent[][],
    startReply: {} as unknown,
    failPoll: null as string | null,
    ops: [] as string[],
  };
  const handler = (args: Record<string, unknown>) => {
    const op = String(args.operation);
    bridge.ops.push(op);
    if (op === 'start') return bridge.startReply;
    if (op === 'poll') {
      if (bridge.failPoll) throw bridge.failPoll;
      return bridge.queue.shift() ?? [];
    }
    if (op === 'inspect') return { available: true, locales: ['en-US'], onDeviceLocales: [] };
    return {};
  };
  return { bridge, handler };
}

let shell: FakeShellControl;
let bridge: ReturnType<typeof fakeBridge>['bridge'];

beforeEach(() => {
  vi.useFakeTimers();
  const fake = fakeBridge();
  bridge = fake.bridge;
  shell = installFakeShell({ handlers: { speech_request: fake.handler } });
});

afterEach(() => {
  uninstallFakeShell();
  vi.useRealTimers();
});

const options = { locale: 'en-US', processing: 'system' as const };

describe('desktop speech recogniser', () => {
  it('reports dictation unavailable outside the shell without calling it', async () => {
    uninstallFakeShell();
    await expect(createDesktopSpeechRecognizer().inspect()).resolves.toEqual({ available: false, locales: [], onDeviceLocales: [] });
  });

  it('inspects with empty arguments and starts a session under one id for every call', async () => {
    const recognizer = createDesktopSpeechRecognizer();
    await expect(recognizer.inspect()).resolves.toEqual({ available: true, locales: ['en-US'], onDeviceLocales: [] });
    expect(shell.calls[0].args).toEqual({ operation: 'inspect', sessionId: '', locale: '', onDevice: false });
    const handle = await recognizer.start({ locale: 'ko-KR', processing: 'on-device' }, () => undefined);
    await handle.cancel();
    const sessionCalls = shell.calls.slice(1).map((c) => c.args);
    expect(new Set(sessionCalls.map((a) => a.sessionId)).size).toBe(1);
    expect(sessionCalls[0]).toMatchObject({ operation: 'start', locale: 'ko-KR', onDevice: true });
    expect(String(sessionCalls[0].sessionId)).toMatch(/^[0-9a-f-]{36}$/);
  });

  it('turns a refused start into its code, cancels the session and frees the page', async () => {
    const recognizer = createDesktopSpeechRecognizer();
    for (const code of ['permission-denied', 'audio', 'busy']) {
      bridge.startReply = { error: code };
      bridge.ops.length = 0;
      const failure = await recognizer.start(options, () => undefined).catch((e: unknown) => e);
      expect(failure).toBeInstanceOf(DictationError);
      expect((failure as DictationError).code).toBe(code);
      expect(bridge.ops).toEqual(['start', 'cancel']);
    }
    bridge.startReply = {};
    const handle = await recognizer.start(options, () => undefined);
    await expect(recognizer.start(options, () => undefined)).rejects.toMatchObject({ code: 'busy' });
    await handle.cancel();
  });

  it('polls every 150 ms after the previous poll and stops polling at the end', async () => {
    const events: RecognizerEvent[] = [];
    bridge.queue = [[], [{ type: 'result', text: 'he', final: false }], [{ type: 'result', text: 'hello', final: true }, { type: 'end' }]];
    const handle = await createDesktopSpeechRecognizer().start(options, (e) => events.push(e));
    await vi.advanceTimersByTimeAsync(149);
    expect(bridge.ops.filter((o) => o === 'poll')).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1000);
    expect(bridge.ops.filter((o) => o === 'poll')).toHaveLength(3);
    expect(events).toEqual([
      { type: 'result', text: 'he', final: false },
      { type: 'result', text: 'hello', final: true },
      { type: 'end' },
    ]);
    await handle.stop(); // already ended: no "stop" is sent
    expect(bridge.ops).not.toContain('stop');
    await handle.cancel();
  });

  it('stops, then polls every 100 ms until the end arrives', async () => {
    const events: RecognizerEvent[] = [];
    const handle = await createDesktopSpeechRecognizer().start(options, (e) => events.push(e));
    await vi.advanceTimersByTimeAsync(0);
    bridge.queue = [[], [], [{ type: 'result', text: 'done', final: true }, { type: 'end' }]];
    const stopped = handle.stop();
    await vi.advanceTimersByTimeAsync(250);
    await stopped;
    expect(bridge.ops.slice(1)).toEqual(['poll', 'stop', 'poll', 'poll', 'poll']);
    expect(events.at(-1)).toEqual({ type: 'end' });
    await handle.cancel();
  });

  it('fails a stop that sees no end within 10 s with "timeout"', async () => {
    const handle = await createDesktopSpeechRecognizer().start(options, () => undefined);
    await vi.advanceTimersByTimeAsync(0);
    const stopped = handle.stop().catch((e: unknown) => e);
    await vi.advanceTimersByTimeAsync(10_200);
    expect(await stopped).toMatchObject({ name: 'DictationError', code: 'timeout' });
    await handle.cancel();
    expect(bridge.ops.at(-1)).toBe('cancel');
  });

  it('a failing poll ends the session and fails its stop and cancel with the poll error', async () => {
    const events: RecognizerEvent[] = [];
    bridge.failPoll = 'speech_request_failed';
    const recognizer = createDesktopSpeechRecognizer();
    const handle = await recognizer.start(options, (e) => events.push(e));
    await vi.advanceTimersByTimeAsync(1000);
    expect(events).toEqual([{ type: 'error', code: 'recognition-failed' }, { type: 'end' }]);
    expect(bridge.ops.filter((o) => o === 'poll')).toHaveLength(1);
    await expect(handle.stop()).rejects.toBe('speech_request_failed');
    await expect(handle.cancel()).rejects.toBe('speech_request_failed');
    expect(bridge.ops).not.toContain('cancel');
    // The page is free again all the same.
    bridge.failPoll = null;
    const next = await recognizer.start(options, () => undefined);
    await next.cancel();
  });

  it('cancels once and drops events that arrive afterwards', async () => {
    const events: RecognizerEvent[] = [];
    // The first poll is in flight when the cancel comes; what it brings back is dropped.
    bridge.queue = [[{ type: 'result', text: 'late', final: false }]];
    const handle = await createDesktopSpeechRecognizer().start(options, (e) => events.push(e));
    await handle.cancel();
    await handle.cancel();
    await vi.advanceTimersByTimeAsync(1000);
    expect(bridge.ops.filter((o) => o === 'cancel')).toHaveLength(1);
    expect(events).toEqual([]);
  });
});
