// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { installFakeShell, uninstallFakeShell } from '@/shell/fakeShell';
import { useTestRoot } from '@/testing/reactRoot';
import { FOREGROUND_EVENT, LifecycleProvider, useLifecycle } from './Lifecycle';

const view = useTestRoot();
afterEach(() => uninstallFakeShell());

function State() {
  const { appState, isForeground } = useLifecycle();
  return <span>{`${appState} ${isForeground}`}</span>;
}
const shown = () => view.host.textContent;
const raise = (event: Event) => act(async () => {
  window.dispatchEvent(event);
});
const fromShell = (state: unknown) => new CustomEvent(FOREGROUND_EVENT, { detail: { state } });

describe('the lifecycle', () => {
  it('follows page focus in a browser', async () => {
    await act(async () => view.root.render(<LifecycleProvider><State /></LifecycleProvider>));
    expect(shown()).toBe('active true');
    await raise(new Event('blur'));
    expect(shown()).toBe('inactive false');
    await raise(new Event('focus'));
    expect(shown()).toBe('active true');
  });

  it('inside the shell follows the main window as the shell reports it, not page focus', async () => {
    installFakeShell();
    await act(async () => view.root.render(<LifecycleProvider><State /></LifecycleProvider>));
    await raise(new Event('blur')); // focus moving to the menu bar
    expect(shown()).toBe('active true');
    await raise(fromShell('inactive'));
    expect(shown()).toBe('inactive false');
    await raise(fromShell('background'));
    expect(shown()).toBe('background false');
    await raise(fromShell('sideways'));
    expect(shown()).toBe('background false');
    await raise(fromShell('active'));
    expect(shown()).toBe('active true');
  });
});
