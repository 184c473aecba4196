// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useTestRoot } from '@/testing/reactRoot';
import { LONG_PRESS_MS, LONG_PRESS_TIP_MS, TooltipIconButton } from './TooltipIconButton';

const view = useTestRoot();
afterEach(() => vi.useRealTimers());

function mount() {
  const pressed = vi.fn();
  act(() => view.root.render(<TooltipIconButton icon="moon" accessibilityLabel="Switch to dark mode" onPress={pressed} />));
  const button = view.host.querySelector('button') as HTMLButtonElement;
  const tip = () => view.host.querySelector('[role="tooltip"]')?.textContent ?? null;
  const pointer = (type: string) => act(() => { button.dispatchEvent(new Event(type, { bubbles: true })); });
  return { pressed, button, tip, pointer };
}

describe('TooltipIconButton', () => {
  it('acts on a short press and shows its label while focused', () => {
    const { pressed, button, tip, pointer } = mount();
    pointer('pointerdown');
    pointer('pointerup');
    act(() => button.click());
    expect(pressed).toHaveBeenCalledTimes(1);
    act(() => button.focus());
    expect(tip()).toBe('Switch to dark mode');
  });

  it('shows its label on a long press instead of acting, and hides it after release', () => {
    vi.useFakeTimers();
    const { pressed, button, tip, pointer } = mount();
    pointer('pointerdown');
    act(() => vi.advanceTimersByTime(LONG_PRESS_MS));
    expect(tip()).toBe('Switch to dark mode');
    pointer('pointerup');
    act(() => button.click());
    expect(pressed).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(LONG_PRESS_TIP_MS));
    expect(tip()).toBeNull();
    // The next press acts again.
    pointer('pointerdown');
    pointer('pointerup');
    act(() => button.click());
    expect(pressed).toHaveBeenCalledTimes(1);
  });
});
