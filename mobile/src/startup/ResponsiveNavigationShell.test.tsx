// @vitest-environment happy-dom
import { act } from 'react';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { describe, expect, it } from 'vitest';
import { ScreenFooter, useFloatingTabInset } from '@/kit';
import { OverlayProvider } from '@/overlay';
import { useTestRoot } from '@/testing/reactRoot';
import { ResponsiveLayoutProvider } from '@/layout/responsiveLayout';
import { ResponsiveNavigationShell } from './ResponsiveNavigationShell';

const view = useTestRoot();
// Below 1024 px the floating bar shows: 16 (margin, no safe area here) + 64 + 12.
const CLEARANCE = 92;

function InsetProbe() {
  return <span data-testid="inset">{useFloatingTabInset().inset}</span>;
}

async function renderShell(path: string, withFooter: boolean) {
  (window as unknown as { happyDOM: { setWindowSize(size: { width: number; height: number }): void } }).happyDOM
    .setWindowSize({ width: 800, height: 900 });
  const screen = <><InsetProbe />{withFooter ? <ScreenFooter>actions</ScreenFooter> : null}</>;
  const router = createMemoryRouter(
    [{ path: '*', element: <OverlayProvider renderHost={false}><ResponsiveNavigationShell>{screen}</ResponsiveNavigationShell></OverlayProvider> }],
    { initialEntries: [path] },
  );
  await act(async () => view.root.render(<ResponsiveLayoutProvider><RouterProvider router={router} /></ResponsiveLayoutProvider>));
}

const contentPadding = () => view.host.querySelector<HTMLElement>('.navigation-content')!.style.paddingBottom;
const footerPadding = () => view.host.querySelector<HTMLElement>('footer')?.style.paddingBottom;
const inset = () => view.host.querySelector('[data-testid="inset"]')!.textContent;

describe('the floating tab bar\'s room', () => {
  it.each([
    // path, footer, content padding, footer padding
    ['/search', false, `${CLEARANCE}px`, undefined],
    ['/library', false, '0px', undefined],
    ['/search', true, '0px', `${CLEARANCE}px`],
  ])('on %s (footer %s) the content keeps %s and the footer %s', async (path, withFooter, content, footer) => {
    await renderShell(path, withFooter);
    expect(inset()).toBe(String(CLEARANCE));
    expect(contentPadding()).toBe(content);
    expect(footerPadding()).toBe(footer);
  });
});
