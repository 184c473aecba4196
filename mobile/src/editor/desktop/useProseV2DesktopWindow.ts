import { useEffect } from 'react';
import { invoke, isInsideShell } from '@/shell';
import { toggleDesktopFullscreen } from './writingMenu';

/** Window event the shell sends before it toggles full screen; cancelling it leaves the toggle to the page. */
export const FULLSCREEN_EVENT = 'tavrin-fullscreen';
/** Wait after full screen was toggled before the editor takes the keyboard back. */
export const FULLSCREEN_REFOCUS_MS = 1200;
/** Quiet time after the last resize of a burst before the editor takes the keyboard back. */
export const RESIZE_REFOCUS_MS = 250;

/** What the hook needs of the writing session's command bridge. */
export interface DesktopWindowBridge {
  send(command: { kind: 'capture' } | { kind: 'focus'; captureId: string }): Promise<{ applied: boolean; capture?: { id: string } }>;
}

/** Asks the shell to give the web view keyboard focus; false outside the shell or when it did not. */
export async function focusDesktopWritingWebview(): Promise<boolean> {
  if (!isInsideShell()) return false;
  return (await invoke<boolean>('focus_writing_webview')) === true;
}

const editorFocused = () => {
  const element = document.activeElement;
  return element !== null && (element.tagName === 'IFRAME' || element.getAttribute('contenteditable') === 'true');
};
const mayRefocus = () => document.activeElement === document.body || editorFocused();

/**
 * Full screen and window resizing for the editor inside the shell: the editor's selection is captured before
 * full screen toggles or a resize burst starts, and restored once the window settled, so typing continues at
 * the caret. Active only while `enabled` (no panel or dialog over the editor).
 */
export function useProseV2DesktopWindow(bridge: DesktopWindowBridge, enabled: boolean): void {
  const send = bridge.send;
  useEffect(() => {
    if (!enabled || !isInsideShell()) return;
    let disposed = false;
    let timer: ReturnType<typeof setTimeout> | null = null;
    let pendingCapture: Promise<{ applied: boolean; capture?: { id: string } }> | null = null;
    const restart = (run: () => void, ms: number) => {
      if (timer !== null) clearTimeout(timer);
      timer = setTimeout(run, ms);
    };
    const refocus = async (captureId: string) => {
      if (disposed || !mayRefocus()) return;
      const focused = await focusDesktopWritingWebview().catch(() => false);
      if (!focused || disposed || !mayRefocus()) return;
      await send({ kind: 'focus', captureId }).catch(() => undefined);
    };
    const onFullscreen = (event: Event) => {
      if (!editorFocused()) return;
      event.preventDefault();
      void (async () => {
        const result = await send({ kind: 'capture' }).catch(() => null);
        const id = result?.capture?.id;
        if (disposed || id === undefined) return;
        await toggleDesktopFullscreen().catch(() => undefined);
        if (disposed) return;
        restart(() => void refocus(id), FULLSCREEN_REFOCUS_MS);
      })();
    };
    const onResize = () => {
      if (pendingCapture === null && !editorFocused()) return;
      pendingCapture ??= send({ kind: 'capture' }).catch(() => ({ applied: false }));
      restart(() => {
        const capture = pendingCapture;
        pendingCapture = null;
        void capture?.then((result) => {
          if (result.capture) void refocus(result.capture.id);
        });
      }, RESIZE_REFOCUS_MS);
    };
    window.addEventListener(FULLSCREEN_EVENT, onFullscreen);
    window.addEventListener('resize', onResize);
    return () => {
      disposed = true;
      if (timer !== null) clearTimeout(timer);
      window.removeEventListener(FULLSCREEN_EVENT, onFullscreen);
      window.removeEventListener('resize', onResize);
    };
  }, [send, enabled]);
}
