// @vitest-environment happy-dom
// Screens read the overlay state and render declarative overlays in the same component; the queue must
// settle instead of re-rendering them until React gives up.
import { act, useState, type ReactNode } from 'react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { baseI18nInitialization, i18n } from '@/i18n/i18n';
import { TavrinLoading } from '@/kit/TavrinLoading';
import { useTestRoot } from '@/testing/reactRoot';
import { BottomSheet, Modal, ResponsiveDialog } from './Modal';
import { useOverlay, useOverlayActive } from './OverlayContext';
import { OverlayProvider } from './OverlayProvider';

const view = useTestRoot();

beforeAll(async () => {
  await baseI18nInitialization;
  await i18n.changeLanguage('en');
});
afterEach(() => vi.restoreAllMocks());

type Reader = 'useOverlay' | 'useOverlayActive';
type Kind = 'Modal' | 'BottomSheet' | 'ResponsiveDialog' | 'TavrinLoading';

// The two ways a screen reads whether an overlay is showing.
const readers: Record<Reader, () => boolean> = {
  useOverlay: () => useOverlay().active,
  useOverlayActive,
};

function overlayOf(kind: Kind, text: string, onClose: () => void): ReactNode {
  // Inline children and closures: a new request on every render, as real screens write them.
  switch (kind) {
    case 'Modal': return <Modal visible title="Rename" onClose={onClose}><p>{text}</p></Modal>;
    case 'BottomSheet': return <BottomSheet visible title="Options" onClose={onClose}><p>{text}</p></BottomSheet>;
    case 'ResponsiveDialog': return <ResponsiveDialog visible title="Details" onClose={onClose}><p>{text}</p></ResponsiveDialog>;
    case 'TavrinLoading': return <TavrinLoading presentation="overlay" delayMs={0} label={text} />;
  }
}

let renders = 0;
function Screen({ reader, kind }: { reader: Reader; kind: Kind }) {
  renders += 1;
  const active = readers[reader]();
  const [count, setCount] = useState(0);
  return (
    <>
      <button type="button" data-testid="bump" onClick={() => setCount((n) => n + 1)}>bump</button>
      <span data-testid="active">{String(active)}</span>
      {overlayOf(kind, `body ${count}`, () => undefined)}
    </>
  );
}

// What the overlay layer shows: its text, and the label of a loading indicator in it.
function shownText(): string {
  const layer = document.querySelector('[data-testid="overlay-layer"]');
  const loading = layer?.querySelector('[role="progressbar"]')?.getAttribute('aria-label') ?? '';
  return `${layer?.textContent ?? ''} ${loading}`;
}

describe('a screen that reads the overlay state and renders an overlay', () => {
  const kinds: Kind[] = ['Modal', 'BottomSheet', 'ResponsiveDialog', 'TavrinLoading'];
  const widths = [1280, 800];
  const cases = (Object.keys(readers) as Reader[]).flatMap((reader) => kinds.flatMap((kind) => widths.map((width) => [reader, kind, width] as const)));

  it.each(cases)('%s with %s at %i px settles and follows the screen\'s own changes', async (reader, kind, width) => {
    vi.spyOn(window, 'innerWidth', 'get').mockReturnValue(width);
    const errors = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    renders = 0;
    await act(async () => view.root.render(<OverlayProvider><Screen reader={reader} kind={kind} /></OverlayProvider>));
    expect(errors.mock.calls).toEqual([]);
    // Once when mounted and once when the queue became non-empty.
    expect(renders).toBeLessThanOrEqual(3);
    expect(document.querySelector('[data-testid="active"]')?.textContent).toBe('true');
    expect(shownText()).toContain('body 0');

    renders = 0;
    await act(async () => (document.querySelector('[data-testid="bump"]') as HTMLElement).click());
    expect(errors).not.toHaveBeenCalled();
    expect(renders).toBe(1);
    expect(shownText()).toContain('body 1');
    expect(document.querySelectorAll('.overlay-entry')).toHaveLength(1);
  });
});

describe('an overlay whose content reads the overlay state and opens another overlay', () => {
  function Confirm() {
    const { active } = useOverlay();
    return <Modal visible title="Sure?" onClose={() => undefined}><p>{`confirm ${String(active)}`}</p></Modal>;
  }

  it('settles with both entries queued and the inner one in front', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await act(async () => view.root.render(
      <OverlayProvider><Modal visible title="Outer" onClose={() => undefined}><Confirm /></Modal></OverlayProvider>,
    ));
    expect(errors.mock.calls).toEqual([]);
    const entries = [...document.querySelectorAll<HTMLElement>('.overlay-entry')];
    expect(entries).toHaveLength(2);
    expect(entries.filter((entry) => entry.style.display !== 'none').map((entry) => entry.textContent)).toEqual([expect.stringContaining('confirm true')]);
  });
});
