// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { plainProse, proseSnapshot } from '@/editor/prose';
import { SurfaceController, type SurfaceHost } from './surfaceController';
import type { SurfaceInputs } from './surfaceInputs';

const identity = { documentId: 'doc', surfaceId: 'body', sessionEpoch: '1-a' };
const mounted: SurfaceController[] = [];

function host(inputs: Partial<SurfaceInputs> = {}): SurfaceHost {
  const scroller = document.body.appendChild(document.createElement('div'));
  return {
    mount: scroller.appendChild(document.createElement('div')),
    scroller,
    inputs: () => ({ identity, richTools: true, characters: [{ id: 'ann', name: 'Ann Lee', alias: 'ann' }], ...inputs }),
    showStatus: () => undefined,
    preview: document.body.appendChild(document.createElement('div')),
  };
}

function mount(on: SurfaceHost, text: string, epoch = '1-a') {
  const surface = new SurfaceController(on, { ...identity, sessionEpoch: epoch }, proseSnapshot(plainProse(text), 0));
  mounted.push(surface);
  return surface;
}

afterEach(async () => {
  for (const surface of mounted.splice(0)) await surface.teardown();
  document.body.replaceChildren();
});

describe('the surface preview', () => {
  it('shows the drawn document in place of the text, tells the host, and gives the text back with its selection', () => {
    const opened: boolean[] = [];
    const on = host({ onPreviewChange: (open) => void opened.push(open) });
    const surface = mount(on, ':ann Hello.\n\nThe ferry.');
    surface.engine.select(3);
    surface.togglePreview();
    expect([on.scroller.hidden, on.preview.hidden]).toEqual([true, false]);
    expect(on.preview.querySelector('[data-character-portrait="ann"]')).not.toBeNull();
    expect(on.preview.textContent).toBe('●Hello.The ferry.');
    surface.togglePreview();
    expect([on.scroller.hidden, on.preview.hidden]).toEqual([false, true]);
    expect(on.preview.textContent).toBe('');
    expect(surface.engine.state.selection.from).toBe(3);
    expect(opened).toEqual([true, false]);
  });

  it('shows only the plain text without rich tools', () => {
    const on = host({ richTools: false });
    const surface = mount(on, ':ann Hello.\n\nThe ferry.');
    surface.togglePreview();
    expect(on.preview.textContent).toBe(':ann Hello.\n\nThe ferry.');
    expect(on.preview.querySelector('[data-character-portrait]')).toBeNull();
  });

  it('leaves the host ready for the next editor when it goes while the preview is open', async () => {
    const on = host();
    const first = mount(on, 'One.');
    first.togglePreview();
    await first.teardown();
    mounted.splice(mounted.indexOf(first), 1);
    const next = mount(on, 'Two.', '2-b');
    expect([on.scroller.hidden, on.preview.hidden]).toEqual([false, true]);
    next.togglePreview();
    expect(on.preview.children).toHaveLength(1);
    expect(on.preview.textContent).toBe('Two.');
  });
});
