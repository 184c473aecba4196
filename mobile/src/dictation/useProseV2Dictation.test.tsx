// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { installFakeShell, uninstallFakeShell } from '@/shell/fakeShell';
import { useTestRoot } from '@/testing/reactRoot';

import type { DictationEditorBridge, DictationEditorCommand } from './editorPorts';
import { useProseV2Dictation, type ProseV2Dictation } from './useProseV2Dictation';

const view = useTestRoot();

// The shell's dictation command with a queue of events per poll; "stop" queues the final result.
function installSpeechShell() {
  const state = { queue: [] as unknown[][], ops: [] as string[], settingsOpened: true };
  installFakeShell({
    handlers: {
      speech_request(args) {
        const op = String(args.operation);
        state.ops.push(op);
        if (op === 'inspect') return { available: true, locales: ['en-US'], onDeviceLocales: ['en-US'] };
        if (op === 'settings') return { opened: state.settingsOpened };
        if (op === 'poll') return state.queue.shift() ?? [];
        if (op === 'stop') state.queue.push([{ type: 'result', text: 'go forward ten meters', final: true }, { type: 'end' }]);
        return {};
      },
    },
  });
  return state;
}

// An editor that takes every command and remembers them.
function fakeBridge() {
  const sent: DictationEditorCommand[] = [];
  const bridge: DictationEditorBridge = {
    send: vi.fn(async (message: DictationEditorCommand) => {
      sent.push(message);
      return message.kind === 'capture' ? { applied: true, capture: { id: 'cap-1' } } : { applied: true };
    }),
  };
  return { bridge, sent };
}

let hook: ProseV2Dictation;
function Probe({ bridge }: { bridge: DictationEditorBridge }) {
  hook = useProseV2Dictation(bridge);
  return null;
}

const waitFor = async (check: () => boolean, ms = 3000) => {
  const until = Date.now() + ms;
  while (!check()) {
    if (Date.now() > until) throw new Error('condition not reached');
    await act(async () => new Promise((resolve) => setTimeout(resolve, 20)));
  }
};

let shell: ReturnType<typeof installSpeechShell>;
beforeEach(() => {
  shell = installSpeechShell();
});
afterEach(() => uninstallFakeShell());

describe('useProseV2Dictation', () => {
  it('dictates into the editor through the shell: capture, one run of texts, then flush and focus', async () => {
    const { bridge, sent } = fakeBridge();
    await act(async () => view.root.render(<Probe bridge={bridge} />));
    await waitFor(() => hook.available);
    expect(hook.locales).toEqual(['en-US']);

    shell.queue.push([{ type: 'result', text: 'go forward', final: false }]);
    await act(async () => hook.start());
    await waitFor(() => hook.phase === 'listening' && hook.text === 'go forward');
    await act(async () => hook.finish());
    await waitFor(() => hook.phase === 'idle');

    expect(sent).toEqual([
      { kind: 'capture' },
      { kind: 'dictation', captureId: 'cap-1', runId: 'dictation-cap-1', text: 'go forward' },
      { kind: 'focus', captureId: 'cap-1' },
      { kind: 'dictation', captureId: 'cap-1', runId: 'dictation-cap-1', text: 'go forward ten meters' },
      { kind: 'flush' },
      { kind: 'focus', captureId: 'cap-1' },
    ]);
    // The controller inspects on mount, the service again before it starts.
    expect(shell.ops.filter((op) => op !== 'poll')).toEqual(['inspect', 'inspect', 'start', 'stop', 'cancel']);
  });

  it('ends the dictation by itself when the shell reports the end while listening', async () => {
    const { bridge, sent } = fakeBridge();
    await act(async () => view.root.render(<Probe bridge={bridge} />));
    shell.queue.push([], [{ type: 'result', text: 'stop here', final: true }, { type: 'end' }]);
    await act(async () => hook.start());
    await waitFor(() => sent.some((m) => m.kind === 'flush'));
    await waitFor(() => hook.phase === 'idle');
    expect(shell.ops).toContain('cancel');
  });

  it('a shell that cannot open the settings sets settingsError', async () => {
    const { bridge } = fakeBridge();
    shell.settingsOpened = false;
    await act(async () => view.root.render(<Probe bridge={bridge} />));
    await act(async () => hook.openSettings());
    await waitFor(() => hook.settingsError);
    shell.settingsOpened = true;
    await act(async () => hook.openSettings());
    await waitFor(() => !hook.settingsError);
  });
});
