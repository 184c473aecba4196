// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { plainProse, proseSnapshot } from '@/editor/prose';
import { acceptedImageUrl } from './imageView';
import { SurfaceController } from './surfaceController';
import type { CheckpointStatus } from './checkpointStatus';
import type { SurfaceInputs } from './surfaceInputs';

const identity = { documentId: 'doc', surfaceId: 'body', sessionEpoch: '1-a' };
const PNG = 'data:image/png;base64,iVBORw0KGgo=';
const mounted: SurfaceController[] = [];

function mount(text: string, inputs: Partial<SurfaceInputs> = {}) {
  const scroller = document.body.appendChild(document.createElement('div'));
  const place = scroller.appendChild(document.createElement('div'));
  const statuses: CheckpointStatus[] = [];
  const surface = new SurfaceController(
    {
      mount: place,
      scroller,
      inputs: () => ({ identity, richTools: true, ...inputs }),
      showStatus: (status) => void statuses.push(status),
      preview: document.body.appendChild(document.createElement('div')),
    },
    identity,
    proseSnapshot(plainProse(text), 0),
  );
  mounted.push(surface);
  return { surface, statuses, text: () => surface.engine.state.doc.textBetween(0, surface.engine.state.doc.content.size, '\n') };
}

afterEach(async () => {
  for (const surface of mounted.splice(0)) await surface.teardown();
  document.body.replaceChildren();
});

describe('picture sources the editor shows', () => {
  it.each([
    [PNG, true],
    ['data:image/jpeg;base64,/9j/4AAQ', true],
    ['data:image/webp;base64,UklGRg==', true],
    ['data:image/gif;base64,R0lGODlh', true],
    ['blob:tavrin://localhost/1b2c', true],
    ['https://example.com/a.png', true],
    ['http://example.com/a.png', false],
    ['data:image/svg+xml;base64,PHN2Zz4=', false],
    ['data:text/html;base64,PGh0bWw+', false],
    ['javascript:alert(1)', false],
    ['attachment:abc', false],
    [null, false],
  ])('%s → %s', (url, accepted) => {
    expect(acceptedImageUrl(url)).toBe(accepted);
  });
});

describe('document actions', () => {
  it('inserts picked pictures at the selection they started from, drawn through their resolved source', async () => {
    let answer!: (images: { src: string }[]) => void;
    const { surface } = mount('Hello world', {
      pickImages: () => new Promise((resolve) => { answer = resolve; }),
      resolveImage: async (source) => (source === 'attachment:aa' ? PNG : null),
    });
    surface.engine.select(6);
    const action = surface.documentAction('Image');
    answer([{ src: 'attachment:aa' }]);
    await action;
    const paragraph = surface.engine.state.doc.firstChild!;
    expect(paragraph.child(1).type.name).toBe('image');
    await new Promise((resolve) => setTimeout(resolve, 0));
    const image = surface.view.dom.querySelector('img');
    expect(image?.getAttribute('src')).toBe(PNG);
    expect(surface.view.dom.querySelector('[data-image-caption-input]')).not.toBeNull();
  });

  it('drops a picked picture when the writer acted meanwhile', async () => {
    let answer!: (images: { src: string }[]) => void;
    const { surface, text } = mount('Hello', { pickImages: () => new Promise((resolve) => { answer = resolve; }) });
    const action = surface.documentAction('Image');
    surface.intent += 1;
    answer([{ src: 'attachment:aa' }]);
    await action;
    expect(text()).toBe('Hello');
    expect(surface.engine.state.doc.firstChild!.childCount).toBe(1);
  });

  it('writes the picture caption into its title, an empty caption as none', async () => {
    const { surface } = mount('Hello', { pickImages: async () => [{ src: 'attachment:aa' }] });
    surface.engine.select(6);
    await surface.documentAction('Image');
    const caption = surface.view.dom.querySelector<HTMLInputElement>('[data-image-caption-input]')!;
    caption.value = 'The quay';
    caption.dispatchEvent(new Event('input'));
    expect(surface.engine.state.doc.firstChild!.child(1).attrs.title).toBe('The quay');
    caption.value = '';
    caption.dispatchEvent(new Event('input'));
    expect(surface.engine.state.doc.firstChild!.child(1).attrs.title).toBeNull();
  });

  it('copies the selection as Markdown and cuts it', async () => {
    const copied: string[] = [];
    const { surface, text } = mount('Hello brave world', { clipboard: async (_kind, value) => {
      copied.push(value);
      return null;
    } });
    surface.engine.select(7, 12);
    surface.engine.format('strong');
    await surface.documentAction('Cut');
    expect(copied).toEqual(['**brave**']);
    expect(text()).toBe('Hello  world');
  });

  it('applies a snapshot a host action answers, and marks the status an error when the document moved on', async () => {
    const { surface, statuses, text } = mount('One', {
      onDocumentAction: async (_name, snapshot) => {
        surface.engine.select(4);
        return proseSnapshot(plainProse('Two'), snapshot.revision);
      },
    });
    await surface.documentAction('Versions');
    expect(text()).toBe('Two');

    const moved = mount('One', {
      onDocumentAction: async (_name, snapshot) => {
        moved.surface.engine.paste('!');
        return proseSnapshot(plainProse('Two'), snapshot.revision);
      },
    });
    await moved.surface.documentAction('Versions');
    expect(moved.text()).toBe('!One');
    expect(moved.statuses.at(-1)).toBe('error');
    expect(statuses).not.toContain('error');
  });
});
