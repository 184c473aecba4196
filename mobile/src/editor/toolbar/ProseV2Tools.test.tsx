// @vitest-environment happy-dom
import { act } from 'react';
import { I18nextProvider } from 'react-i18next';
import { beforeAll, describe, expect, it, vi } from 'vitest';
import { ProseEngine, plainProse } from '@/editor/prose';
import { baseI18nInitialization, i18n } from '@/i18n/i18n';
import { useTestRoot } from '@/testing/reactRoot';
import { ProseV2Tools, type ToolDialogRequest } from './ProseV2Tools';
import type { LinkPreviewLoader } from './ToolDialog';

const view = useTestRoot();
beforeAll(() => baseI18nInitialization.then(() => i18n.changeLanguage('en')));

function mount(engine: ProseEngine, options: { dialogRequest?: ToolDialogRequest; actions?: string[]; loadLinkPreview?: LinkPreviewLoader } = {}) {
  const focus = vi.fn();
  const action = vi.fn();
  const render = (dialogRequest = options.dialogRequest) => act(() => view.root.render(
    <I18nextProvider i18n={i18n}>
      <ProseV2Tools current={() => engine} focus={focus} action={action} availableActions={options.actions} dialogRequest={dialogRequest}
        loadLinkPreview={options.loadLinkPreview} />
    </I18nextProvider>,
  ));
  return { focus, action, render };
}

const button = (name: string) => [...view.host.querySelectorAll('button')].find((element) => element.textContent === name) as HTMLButtonElement;
const key = (target: Element, name: string, shiftKey = false) =>
  act(() => void target.dispatchEvent(new KeyboardEvent('keydown', { key: name, shiftKey, bubbles: true, cancelable: true })));

describe('ProseV2Tools', () => {
  it('opens from "More tools"; a keyboard-activated tool runs its command and gives focus back, a heading does not', async () => {
    const engine = new ProseEngine({ documentId: 'd', surfaceId: 'body', sessionEpoch: '1-a' }, plainProse('Milk'));
    engine.select(1);
    const { focus, render } = mount(engine);
    await render();
    expect(button('Bullet list')).toBeUndefined();
    await act(() => button('More tools').click());
    await key(button('Heading 3'), ' ');
    expect(engine.state.doc.child(0).type.name).toBe('heading');
    expect(focus).not.toHaveBeenCalled();
    await key(button('Paragraph'), 'Enter');
    expect(engine.state.doc.child(0).type.name).toBe('paragraph');
    expect(focus).toHaveBeenCalledTimes(1);
    await key(button('Bullet list'), 'Enter');
    expect(engine.state.doc.child(0).type.name).toBe('bullet_list');
    expect(focus).toHaveBeenCalledTimes(2);
  });

  it('shows only the offered host actions and hands them over; "Character" is the host\'s when offered', async () => {
    const engine = new ProseEngine({ documentId: 'd', surfaceId: 'body', sessionEpoch: '1-a' }, plainProse('x'));
    const { action, render } = mount(engine, { actions: ['Dictation', 'Character'] });
    await render();
    await act(() => button('More tools').click());
    expect(button('Export')).toBeUndefined();
    await act(() => void button('Dictation').dispatchEvent(new PointerEvent('pointerdown', { bubbles: true, cancelable: true })));
    await act(() => void button('Insert character').dispatchEvent(new PointerEvent('pointerdown', { bubbles: true, cancelable: true })));
    expect(action.mock.calls).toEqual([['Dictation'], ['Character']]);
    expect(view.host.querySelector('[role="dialog"]')).toBeNull();
  });

  it('opens a dialog on request with its first field focused, keeps Tab inside it, and closes on Escape', async () => {
    const engine = new ProseEngine({ documentId: 'd', surfaceId: 'body', sessionEpoch: '1-a' }, plainProse('The harbour'));
    engine.select(5, 12);
    const { focus, render } = mount(engine, { dialogRequest: { kind: 'Link', sequence: 1 } });
    await render();
    const dialog = view.host.querySelector('[role="dialog"]') as HTMLElement;
    expect(dialog.getAttribute('aria-label')).toBe('Link');
    const value = dialog.querySelector('input') as HTMLInputElement;
    expect(document.activeElement).toBe(value);
    const cancel = button('Cancel');
    cancel.focus();
    await key(cancel, 'Tab');
    expect(document.activeElement).toBe(value);
    await key(value, 'Tab', true);
    expect(document.activeElement).toBe(cancel);
    await key(cancel, 'Escape');
    expect(view.host.querySelector('[role="dialog"]')).toBeNull();
    expect(focus).toHaveBeenCalledTimes(1);
    // The same request again opens nothing; a new sequence opens the dialog again.
    await render({ kind: 'Link', sequence: 1 });
    expect(view.host.querySelector('[role="dialog"]')).toBeNull();
    await render({ kind: 'Highlight', sequence: 2 });
    expect(view.host.querySelector('[role="dialog"]')?.getAttribute('aria-label')).toBe('Highlight palette');
  });

  it('shows the preview of the address being typed in the link dialog, and says when there is none', async () => {
    const engine = new ProseEngine({ documentId: 'd', surfaceId: 'body', sessionEpoch: '1-a' }, plainProse('The harbour'));
    engine.select(5, 12);
    const pages: Record<string, { url: string; title: string; description?: string }> = {
      'https://harbour.example.com/': { url: 'https://harbour.example.com/', title: 'Harbour news', description: 'Boats in and out' },
    };
    const load = vi.fn(async (url: string) => pages[url] ?? null);
    const { render } = mount(engine, { dialogRequest: { kind: 'Link', sequence: 1 }, loadLinkPreview: load });
    await render();
    const value = view.host.querySelector('[role="dialog"] input') as HTMLInputElement;
    const panel = () => view.host.querySelector('aside.tavrin-link-preview');
    expect(panel()).toBeNull();
    const type = async (text: string) => {
      await act(() => {
        Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(value, text);
        value.dispatchEvent(new Event('input', { bubbles: true }));
      });
    };
    await type('https://Harbour.example.com');
    expect(panel()?.textContent).toBe('Loading link preview…');
    await act(() => new Promise((resolve) => setTimeout(resolve, 500)));
    expect(load).toHaveBeenCalledWith('https://harbour.example.com/');
    expect(panel()?.querySelector('strong')?.textContent).toBe('Harbour news');
    expect(panel()?.textContent).toContain('Boats in and out');
    await type('https://quiet.example.com');
    await act(() => new Promise((resolve) => setTimeout(resolve, 500)));
    expect(panel()?.textContent).toBe('Preview unavailable. The text link can still be inserted.');
  });
});
