// @vitest-environment happy-dom
import { act, type ReactNode } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { useTestRoot } from '@/testing/reactRoot';
import { theme } from '@/theme/colors';
import { ThemeContext, type ThemeContextValue } from '@/theme/ThemeContext';
import { ResponsiveLayoutProvider } from './responsiveLayout';
import { EditorFooter, EditorHeader, EditorScreen, Screen, ScrollScreen } from './Screen';
import { BottomInset } from './screenInsets';

const view = useTestRoot();

async function renderAt(width: number, element: ReactNode) {
  (window as unknown as { happyDOM: { setWindowSize(size: { width: number; height: number }): void } }).happyDOM
    .setWindowSize({ width, height: 900 });
  await act(async () => view.root.render(<ResponsiveLayoutProvider>{element}</ResponsiveLayoutProvider>));
}

const frame = () => view.host.querySelector<HTMLElement>('.screen')!;
const content = () => view.host.querySelector<HTMLElement>('.screen-content')!;
const paddings = (element: HTMLElement) => [element.style.paddingTop, element.style.paddingRight, element.style.paddingBottom, element.style.paddingLeft];

describe('Screen and ScrollScreen', () => {
  it.each([
    // window width, rail, content column limit: the content width, capped at 1200
    [1100, 224, '876px'],
    [2000, 304, '1200px'],
  ])('at %d px the content column is centred and at most %d px narrower than the window', async (width, _rail, limit) => {
    await renderAt(width, <Screen><p>text</p></Screen>);
    expect(content().style.maxWidth).toBe(limit);
    expect([content().style.marginLeft, content().style.marginRight]).toEqual(['auto', 'auto']);
    await renderAt(width, <ScrollScreen><p>text</p></ScrollScreen>);
    expect(content().style.maxWidth).toBe(limit);
    expect(content().parentElement!.classList.contains('screen-scroll')).toBe(true);
  });

  it('keeps no inset at any edge inside the desktop page, whatever edges are asked for', async () => {
    await renderAt(1280, <Screen edges={['top', 'right', 'bottom', 'left']}>x</Screen>);
    expect(paddings(frame())).toEqual(['0px', '0px', '0px', '0px']);
    await renderAt(1280, <ScrollScreen>x</ScrollScreen>);
    expect(paddings(frame())).toEqual(['0px', '0px', '0px', '0px']);
  });

  it('fills its space with zero minimum size and leaves the width alone when not constrained', async () => {
    await renderAt(2000, <Screen constrainWidth={false}>x</Screen>);
    expect(frame().style).toMatchObject({ flexGrow: '1', minWidth: '0', minHeight: '0' });
    expect(content().style.maxWidth).toBe('');
  });

  it('takes the background of the current colour scheme', async () => {
    const dark = { colorScheme: 'dark', tokens: theme } as unknown as ThemeContextValue;
    await renderAt(1280, <ThemeContext.Provider value={dark}><Screen>x</Screen></ThemeContext.Provider>);
    const probe = document.createElement('div');
    probe.style.background = theme.dark.background;
    expect(frame().style.background).toBe(probe.style.background);
    expect(theme.dark.background).not.toBe(theme.light.background);
  });

  it('reports the offset of its own scroll area only', async () => {
    const onScroll = vi.fn();
    await renderAt(1280, <ScrollScreen onScroll={onScroll}><div className="inner" style={{ overflow: 'auto' }}>x</div></ScrollScreen>);
    const scroller = view.host.querySelector<HTMLElement>('.screen-scroll')!;
    scroller.scrollTop = 140;
    await act(async () => { scroller.dispatchEvent(new Event('scroll')); });
    await act(async () => { view.host.querySelector('.inner')!.dispatchEvent(new Event('scroll')); });
    expect(onScroll.mock.calls).toEqual([[140]]);
  });
});

describe('editor frames', () => {
  it('pad header and footer by the inset (0 here) plus their spacing, 24 by default', async () => {
    const bottoms: number[] = [];
    await renderAt(1280, (
      <EditorScreen>
        <EditorHeader>title</EditorHeader>
        <EditorFooter spacing={8}>tools</EditorFooter>
        <BottomInset>{(bottom) => { bottoms.push(bottom); return null; }}</BottomInset>
      </EditorScreen>
    ));
    expect(view.host.querySelector<HTMLElement>('.editor-header')!.style.paddingTop).toBe('24px');
    expect(view.host.querySelector<HTMLElement>('.editor-footer')!.style.paddingBottom).toBe('8px');
    expect(bottoms.at(-1)).toBe(0);
    expect(view.host.querySelector<HTMLElement>('.editor-screen')!.style.maxWidth).toBe('');
  });
});
