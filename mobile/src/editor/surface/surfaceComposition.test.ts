// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { type ProseSnapshot, proseSnapshot, readProseSnapshot } from '@/editor/prose';
import { docOf, para } from '@/editor/prose/testing';
import { requestFlush } from '@/shell';
import { SurfaceController } from './surfaceController';

const identity = { documentId: 'doc', surfaceId: 'body', sessionEpoch: '1-a' };
const mounted: SurfaceController[] = [];

function mount() {
  const stored: ProseSnapshot[] = [];
  const scroller = document.body.appendChild(document.createElement('div'));
  const surface = new SurfaceController(
    {
      mount: scroller.appendChild(document.createElement('div')),
      scroller,
      inputs: () => ({ identity, onCheckpoint: async (snapshot: ProseSnapshot) => void stored.push(snapshot) }),
      showStatus: () => undefined,
      preview: document.body.appendChild(document.createElement('div')),
    },
    identity,
    proseSnapshot(docOf([para('p-1', '바다')]), 0),
  );
  mounted.push(surface);
  // An input method composing a syllable: the composition opens, and the view hands the engine what it shows.
  const compose = (text: string) => {
    surface.view.dom.dispatchEvent(new CompositionEvent('compositionstart', { data: '' }));
    const end = surface.view.state.doc.content.size - 1;
    surface.view.dispatch(surface.view.state.tr.insertText(text, end));
  };
  const lastStored = () => {
    const last = stored.at(-1);
    if (last === undefined) return null;
    const doc = readProseSnapshot(last);
    return doc.textBetween(0, doc.content.size, '\n');
  };
  return { surface, compose, stored, lastStored };
}

// A composition's end with its text (the test's document gives composition events none).
const ended = (data: string) => Object.defineProperty(new Event('compositionend', { bubbles: true }), 'data', { value: data });

afterEach(async () => {
  for (const surface of mounted.splice(0)) await surface.teardown();
  document.body.replaceChildren();
});

describe('an open composition when the editor goes', () => {
  it.each([
    ['the window closes or the program quits', (_surface: SurfaceController) => requestFlush()],
    ['the page is hidden', async (_surface: SurfaceController) => {
      window.dispatchEvent(new Event('pagehide'));
      await new Promise((resolve) => setTimeout(resolve, 0));
    }],
    ['the writer leaves the editor', (surface: SurfaceController) => surface.teardown()],
  ])('stores the text with the syllable being composed when %s', async (_when, leave) => {
    const { surface, compose, lastStored } = mount();
    compose(' 한');
    expect(surface.engine.lifetime.isComposing).toBe(true);
    await leave(surface);
    expect(lastStored()).toBe('바다 한');
  });

  // ibus as the window loses focus to close: the syllable is taken out and the composition ended empty, the
  // shell asks the page to flush, and the input method's commit of the syllable comes in a moment later.
  it('stores the syllable an input method commits just after the window began to close', async () => {
    const { surface, compose, lastStored } = mount();
    compose(' 한');
    const dom = surface.view.dom;
    dom.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertCompositionText', data: '한' }));
    const end = surface.view.state.doc.content.size - 1;
    surface.view.dispatch(surface.view.state.tr.delete(end - 1, end));
    dom.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'deleteCompositionText', data: null }));
    dom.dispatchEvent(ended(''));
    const flushed = requestFlush();
    await new Promise((resolve) => setTimeout(resolve, 30));
    surface.view.dispatch(surface.view.state.tr.insertText('한', end - 1));
    dom.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertFromComposition', data: '한' }));
    dom.dispatchEvent(ended('한'));
    await flushed;
    expect(lastStored()).toBe('바다 한');
  });

  it('stores nothing mid-syllable on an ordinary checkpoint, and the whole text once the composition ends', async () => {
    const { surface, compose, stored, lastStored } = mount();
    compose(' 한');
    await surface.checkpoint();
    expect(stored).toEqual([]);
    surface.engine.composition(false);
    await surface.checkpoint();
    expect(lastStored()).toBe('바다 한');
  });
});
