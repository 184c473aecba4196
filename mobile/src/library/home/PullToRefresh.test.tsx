// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { baseI18nInitialization, i18n } from '@/i18n/i18n';
import { useTestRoot } from '@/testing/reactRoot';
import { PULL_THRESHOLD, PullToRefresh } from './PullToRefresh';

const view = useTestRoot();

beforeAll(async () => {
  await baseI18nInitialization;
  await i18n.changeLanguage('en');
});

// A refresh whose promise the test settles.
function pending() {
  let settle: (failed?: boolean) => void = () => undefined;
  const refresh = vi.fn(() => new Promise<void>((resolve, reject) => {
    settle = (failed) => (failed ? reject(new Error('load failed')) : resolve());
  }));
  return { refresh, settle: (failed?: boolean) => act(async () => settle(failed)) };
}

async function mount(onRefresh: () => Promise<unknown>) {
  await act(async () => view.root.render(
    <PullToRefresh onRefresh={onRefresh}>
      <div data-testid="scroller" style={{ overflow: 'auto', height: 200 }}>
        <p data-testid="text">Shelf</p>
        <button type="button">Book</button>
      </div>
    </PullToRefresh>,
  ));
  return { scroller: document.querySelector('[data-testid="scroller"]') as HTMLElement, text: document.querySelector('[data-testid="text"]') as HTMLElement };
}

const indicator = () => document.querySelector('[data-testid="pull-refresh-indicator"]');
const wheel = (target: Element, deltaY: number) => act(async () => {
  target.dispatchEvent(new WheelEvent('wheel', { deltaY, bubbles: true }));
});
const pointer = (target: EventTarget, type: string, clientY: number) => act(async () => {
  target.dispatchEvent(new PointerEvent(type, { clientY, pointerId: 1, isPrimary: true, button: 0, bubbles: true }));
});

describe('pull to refresh', () => {
  // A wheel gesture ends after a pause of real time; the clock moves only when a test says so, however
  // slowly a loaded machine renders between two wheel events.
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it('reloads once when the wheel pulls past the top, shows the indicator until the reload settles, and ignores the trailing momentum', async () => {
    const { refresh, settle } = pending();
    const { text } = await mount(refresh);
    await wheel(text, -(PULL_THRESHOLD / 2));
    expect(refresh).not.toHaveBeenCalled();
    expect(indicator()?.getAttribute('aria-label')).toBe('Pull to refresh');
    await wheel(text, -(PULL_THRESHOLD / 2));
    expect(refresh).toHaveBeenCalledTimes(1);
    expect(indicator()?.getAttribute('aria-label')).toBe('Refreshing…');
    await wheel(text, -200);
    await settle();
    expect(indicator()).toBeNull();
    await wheel(text, -200);
    expect(refresh).toHaveBeenCalledTimes(1);
  });

  it('does nothing while the content is scrolled down, for the rest of a wheel gesture that reached the top, or for a wheel scrolling down', async () => {
    const refresh = vi.fn(async () => undefined);
    const { scroller, text } = await mount(refresh);
    scroller.scrollTop = 120;
    await wheel(text, -500);
    // The same wheel gesture reaching the top does not pull until the wheel has rested.
    scroller.scrollTop = 0;
    await wheel(text, -500);
    await wheel(text, 500);
    expect(refresh).not.toHaveBeenCalled();
    expect(indicator()).toBeNull();
    await act(async () => {
      vi.advanceTimersByTime(300);
    });
    await wheel(text, -500);
    expect(refresh).toHaveBeenCalledTimes(1);
  });

  it('reloads on a drag released past the threshold, not on a short drag or one started on a control; a failed reload still clears the indicator', async () => {
    const { refresh, settle } = pending();
    const { text } = await mount(refresh);
    await pointer(text, 'pointerdown', 10);
    await pointer(window, 'pointermove', 10 + PULL_THRESHOLD - 1);
    await pointer(window, 'pointerup', 10 + PULL_THRESHOLD - 1);
    expect(refresh).not.toHaveBeenCalled();
    expect(indicator()).toBeNull();

    await pointer(document.querySelector('button') as HTMLElement, 'pointerdown', 10);
    await pointer(window, 'pointermove', 300);
    await pointer(window, 'pointerup', 300);
    expect(refresh).not.toHaveBeenCalled();

    await pointer(text, 'pointerdown', 10);
    await pointer(window, 'pointermove', 10 + PULL_THRESHOLD + 20);
    expect(indicator()?.getAttribute('aria-label')).toBe('Release to refresh');
    await pointer(window, 'pointerup', 10 + PULL_THRESHOLD + 20);
    expect(refresh).toHaveBeenCalledTimes(1);
    expect(indicator()?.getAttribute('aria-label')).toBe('Refreshing…');
    await settle(true);
    expect(indicator()).toBeNull();
  });
});
