// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { type ManuscriptTemplate, proseSnapshot } from '@/editor/prose';
import { docOf, node, para } from '@/editor/prose/testing';
import { useTestRoot } from '@/testing/reactRoot';
import { ProseV2Workspace, type WorkspacePanel } from './ProseV2Workspace';
import { SurfaceController } from './surfaceController';

const identity = { documentId: 'doc', surfaceId: 'body', sessionEpoch: '1-a' };
const view = useTestRoot();
const mounted: SurfaceController[] = [];

function mount() {
  const scroller = document.body.appendChild(document.createElement('div'));
  const surface = new SurfaceController(
    {
      mount: scroller.appendChild(document.createElement('div')),
      scroller,
      inputs: () => ({ identity, richTools: true }),
      showStatus: () => undefined,
      preview: document.body.appendChild(document.createElement('div')),
    },
    identity,
    proseSnapshot(docOf([
      node('heading', { level: 2, id: 'h-1' }, 'Harbour'),
      para('p-1', 'The ferry was late.'),
      para('p-2', 'Rain on the wall.'),
    ]), 0),
  );
  mounted.push(surface);
  let sequence = 0;
  const ask = (panel: WorkspacePanel) => act(() => view.root.render(
    <ProseV2Workspace current={() => surface.engine} view={() => surface.view} request={{ panel, sequence: ++sequence }} hideActions={false} />,
  ));
  return { surface, ask, text: () => surface.engine.state.doc.textBetween(0, surface.engine.state.doc.content.size, '\n') };
}

const panel = () => view.host.querySelector('section');
const button = (text: string) => [...view.host.querySelectorAll('button')].find((each) => each.textContent === text) as HTMLButtonElement;

afterEach(async () => {
  for (const surface of mounted.splice(0)) await surface.teardown();
  document.body.replaceChildren();
});

describe('workspace panels', () => {
  it('opens a panel once per request, closes it when asked again, and opens none while composing', () => {
    const { surface, ask } = mount();
    ask('outline');
    expect(panel()?.getAttribute('aria-label')).toBe('Outline');
    ask('outline');
    expect(panel()).toBeNull();
    surface.engine.composition(true);
    ask('source');
    expect(panel()).toBeNull();
  });

  it('jumps to a heading of the outline and goes back to where the writer was', () => {
    const { surface, ask } = mount();
    const end = surface.engine.state.doc.content.size - 1;
    surface.engine.select(end);
    ask('outline');
    expect(button('Back to where I was').disabled).toBe(true);
    act(() => button('Harbour').click());
    expect(surface.engine.state.selection.$from.parent.textContent).toBe('Harbour');
    act(() => button('Back to where I was').click());
    expect(surface.engine.state.selection.from).toBe(end);
  });

  it('applies edited Markdown source keeping the block ids, and unchanged source leaves the document as it was', () => {
    const { surface, ask, text } = mount();
    ask('source');
    const area = view.host.querySelector('textarea') as HTMLTextAreaElement;
    expect(area.value).toContain('The ferry was late.');
    const before = surface.engine.state.doc;
    act(() => button('Apply source').click());
    expect(panel()).toBeNull();
    expect(surface.engine.state.doc.eq(before)).toBe(true);

    ask('source');
    const edited = view.host.querySelector('textarea') as HTMLTextAreaElement;
    act(() => {
      const setter = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value')?.set;
      setter?.call(edited, edited.value.replace('ferry was late', 'ferry came early'));
      edited.dispatchEvent(new Event('input', { bubbles: true }));
    });
    act(() => button('Apply source').click());
    expect(text()).toBe('Harbour\nThe ferry came early.\nRain on the wall.');
    expect(surface.engine.state.doc.child(2).attrs.id).toBe('p-2');
  });

  it('turns the document into a scheduler and adds a task on its date', () => {
    const { surface, ask } = mount();
    ask('template');
    const choice = view.host.querySelector('select') as HTMLSelectElement;
    act(() => {
      choice.value = 'scheduler';
      choice.dispatchEvent(new Event('change', { bubbles: true }));
    });
    const template = () => surface.engine.state.doc.attrs.template as ManuscriptTemplate;
    expect(template().kind).toBe('scheduler');
    act(() => button('Add task').click());
    expect(template().scheduler.tasks).toEqual([expect.objectContaining({ date: template().date, text: '', done: false })]);
  });
});
