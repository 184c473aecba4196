// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { installFakeShell, uninstallFakeShell } from '@/shell/fakeShell';
import { WRITING_MENU_EVENT, connectWritingMenu } from './writingMenu';

afterEach(() => {
  uninstallFakeShell();
  document.body.replaceChildren();
});

const menuStates = (shell: ReturnType<typeof installFakeShell>) =>
  shell.calls.filter((call) => call.name === 'set_writing_menu_enabled').map((call) => call.args.enabled);
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('connectWritingMenu', () => {
  it('delivers only the ten writing actions, and only while the editor is active', () => {
    installFakeShell();
    let active = true;
    const received: string[] = [];
    const dispose = connectWritingMenu(true, (action) => received.push(action), () => active);
    for (const detail of ['bold', 'table', 'fullscreen', 'constructor', 42, 'list']) {
      window.dispatchEvent(new CustomEvent(WRITING_MENU_EVENT, { detail }));
    }
    active = false;
    window.dispatchEvent(new CustomEvent(WRITING_MENU_EVENT, { detail: 'italic' }));
    dispose();
    window.dispatchEvent(new CustomEvent(WRITING_MENU_EVENT, { detail: 'quote' }));
    expect(received).toEqual(['bold', 'list']);
  });

  it('enables the items with the editor focused and disables them when an editor lets go, so a switch ends enabled', async () => {
    const shell = installFakeShell();
    const first = document.body.appendChild(document.createElement('div'));
    first.id = 'writing-block-1';
    first.tabIndex = 0;
    first.focus();
    const disposeFirst = connectWritingMenu(true, () => undefined);
    await settle();
    // Switching editors: the old one lets go first, then the new one takes the menu.
    disposeFirst();
    const disposeSecond = connectWritingMenu(true, () => undefined, () => true);
    await settle();
    expect(menuStates(shell)).toEqual([true, false, true]);
    disposeSecond();
    const plain = connectWritingMenu(false, () => undefined, () => true);
    await settle();
    expect(menuStates(shell).slice(3)).toEqual([false, false]);
    plain();
  });

  it('does nothing outside the shell', () => {
    const received: string[] = [];
    const dispose = connectWritingMenu(true, (action) => received.push(action), () => true);
    window.dispatchEvent(new CustomEvent(WRITING_MENU_EVENT, { detail: 'bold' }));
    dispose();
    expect(received).toEqual([]);
  });
});
