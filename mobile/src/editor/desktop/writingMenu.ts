import { invoke, isInsideShell } from '@/shell';
import { isWritingAction } from './writingShortcut';

/** Window event by which the shell delivers a writing-menu action (its detail is the action name). */
export const WRITING_MENU_EVENT = 'tavrin-writing-menu';

/** Asks the shell to toggle full screen and waits for it; nothing outside the shell. */
export async function toggleDesktopFullscreen(): Promise<void> {
  if (isInsideShell()) await invoke('toggle_fullscreen');
}

/** The editor's name for toggling full screen. */
export const toggleProseFullscreen = toggleDesktopFullscreen;

function setMenuEnabled(enabled: boolean): void {
  invoke('set_writing_menu_enabled', { enabled }).catch((error: unknown) => console.error(error));
}

/**
 * Binds the shell's writing menu to one editor: its items are enabled while `enabled` holds and the editor has
 * focus, and its actions reach `onAction` only then. Returns the disposer; outside the shell nothing happens.
 */
export function connectWritingMenu(enabled: boolean, onAction: (action: string) => void, isActive?: () => boolean): () => void {
  if (!isInsideShell()) return () => {};
  let disposed = false;
  const active = () => isActive?.() ?? (document.activeElement instanceof HTMLElement && document.activeElement.id.startsWith('writing-block-'));
  const sync = () => {
    if (!disposed) setMenuEnabled(enabled && active());
  };
  const onMenu = (event: Event) => {
    const action: unknown = (event as CustomEvent<unknown>).detail;
    // Only the menu's ten actions; any other name a page event carries is ignored.
    if (!enabled || (isActive !== undefined && !isActive()) || !isWritingAction(action)) return;
    onAction(action);
  };
  window.addEventListener(WRITING_MENU_EVENT, onMenu);
  document.addEventListener('focusin', sync);
  sync();
  return () => {
    disposed = true;
    window.removeEventListener(WRITING_MENU_EVENT, onMenu);
    document.removeEventListener('focusin', sync);
    setMenuEnabled(false);
  };
}

/** The editor's name for binding the writing menu. */
export const connectProseWritingMenu = connectWritingMenu;
