// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { installFakeShell, uninstallFakeShell } from '@/shell/fakeShell';
import { useTestRoot } from '@/testing/reactRoot';
import { type DesktopWindowBridge, FULLSCREEN_EVENT, useProseV2DesktopWindow } from './useProseV2DesktopWindow';

const view = useTestRoot();
const editors: HTMLElement[] = [];
afterEach(() => {
  uninstallFakeShell();
  for (const editor of editors.splice(0)) editor.remove();
});

function renderHook(enabled: boolean) {
  const sent: { kind: string; captureId?: string }[] = [];
  const bridge: DesktopWindowBridge = {
    send: async (command) => {
      sent.push(command);
      return command.kind === 'capture' ? { applied: true, capture: { id: `c-${sent.length}` } } : { applied: true };
    },
  };
  function Probe() {
    useProseV2DesktopWindow(bridge, enabled);
    return null;
  }
  act(() => view.root.render(<Probe />));
  return sent;
}

function focusEditor(): HTMLElement {
  const editor = document.body.appendChild(document.createElement('div'));
  editor.setAttribute('contenteditable', 'true');
  editor.focus();
  editors.push(editor);
  return editor;
}

const wait = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

describe('useProseV2DesktopWindow', () => {
  it('captures the selection, toggles full screen itself and gives the caret back once the window settled', async () => {
    const shell = installFakeShell({ answers: { toggle_fullscreen: { result: null }, focus_writing_webview: { result: true } } });
    const sent = renderHook(true);
    focusEditor();
    const event = new Event(FULLSCREEN_EVENT, { cancelable: true });
    window.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
    await wait(1400);
    expect(shell.calls.map((call) => call.name)).toEqual(['toggle_fullscreen', 'focus_writing_webview']);
    expect(sent).toEqual([{ kind: 'capture' }, { kind: 'focus', captureId: 'c-1' }]);
  });

  it('leaves full screen to the shell when the editor has no focus or a dialog is open', async () => {
    installFakeShell();
    renderHook(true);
    const unfocused = new Event(FULLSCREEN_EVENT, { cancelable: true });
    window.dispatchEvent(unfocused);
    expect(unfocused.defaultPrevented).toBe(false);
    renderHook(false);
    focusEditor();
    const covered = new Event(FULLSCREEN_EVENT, { cancelable: true });
    window.dispatchEvent(covered);
    expect(covered.defaultPrevented).toBe(false);
  });

  it('takes one capture for a burst of resizes and refocuses after the last', async () => {
    installFakeShell({ answers: { focus_writing_webview: { result: true } } });
    const sent = renderHook(true);
    focusEditor();
    for (let index = 0; index < 4; index += 1) {
      window.dispatchEvent(new Event('resize'));
      await wait(50);
    }
    await wait(400);
    expect(sent).toEqual([{ kind: 'capture' }, { kind: 'focus', captureId: 'c-1' }]);
  });
});
