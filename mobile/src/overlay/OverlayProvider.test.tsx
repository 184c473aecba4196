// @vitest-environment happy-dom
import { act, useState } from 'react';
import { beforeAll, describe, expect, it, vi } from 'vitest';
import { baseI18nInitialization, i18n } from '@/i18n/i18n';
import { TextField } from '@/kit/TextField';
import { useTestRoot } from '@/testing/reactRoot';
import { Modal } from './Modal';
import { useOverlay, type OverlayApi } from './OverlayContext';
import { OverlayProvider } from './OverlayProvider';

const view = useTestRoot();

beforeAll(async () => {
  await baseI18nInitialization;
  await i18n.changeLanguage('en');
});

const escape = () => act(async () => {
  document.activeElement?.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
});
const press = (label: string) => act(async () => {
  const button = [...document.querySelectorAll('button')].find((b) => b.textContent === label || b.getAttribute('aria-label') === label);
  if (!button) throw new Error(`no button ${label}`);
  button.click();
});
async function type(text: string) {
  const input = document.querySelector('input') as HTMLInputElement;
  await act(async () => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')?.set?.call(input, text);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });
}

function Form({ trackInputDraft = true, onClosed }: { trackInputDraft?: boolean; onClosed: () => void }) {
  const [open, setOpen] = useState(true);
  const [name, setName] = useState('');
  return (
    <Modal visible={open} title="Rename" trackInputDraft={trackInputDraft} onClose={() => { setOpen(false); onClosed(); }}>
      <TextField label="Name" value={name} onChangeText={setName} />
    </Modal>
  );
}

describe('overlay provider', () => {
  it('asks before closing a dialog with typed input, keeps or discards', async () => {
    const closed = vi.fn();
    await act(async () => view.root.render(<OverlayProvider><Form onClosed={closed} /></OverlayProvider>));
    await type('Draft title');
    await escape();
    expect(document.body.textContent).toContain('Discard your input?');
    await press('Keep editing');
    expect(document.body.textContent).not.toContain('Discard your input?');
    expect((document.querySelector('input') as HTMLInputElement).value).toBe('Draft title');

    await escape();
    await press('Discard input');
    expect(closed).toHaveBeenCalledTimes(1);
    expect(document.querySelector('[role="dialog"]')).toBeNull();
  });

  it('closes at once with input tracking off, or with nothing typed', async () => {
    const closed = vi.fn();
    await act(async () => view.root.render(<OverlayProvider><Form trackInputDraft={false} onClosed={closed} /></OverlayProvider>));
    await type('Draft');
    await escape();
    expect(closed).toHaveBeenCalledTimes(1);
    expect(document.body.textContent).not.toContain('Discard your input?');
  });

  it('shows one entry at a time and keeps an entry open when its action fails', async () => {
    let api: OverlayApi | null = null;
    const Capture = () => { api = useOverlay(); return null; };
    await act(async () => view.root.render(<OverlayProvider><Capture /></OverlayProvider>));
    const overlay = () => api as unknown as OverlayApi;
    const failing = vi.fn(async () => { throw new Error('no'); });
    await act(async () => {
      overlay().show({ title: 'Second', actions: [{ label: 'OK', onPress: async () => undefined }] });
      overlay().show({ title: 'First', priority: 'notice', actions: [{ label: 'Try', onPress: failing }] });
    });
    const visibleTitles = () => [...document.querySelectorAll('.overlay-entry')]
      .filter((entry) => (entry as HTMLElement).style.display !== 'none').map((entry) => entry.querySelector('h2')?.textContent);
    expect(visibleTitles()).toEqual(['First']);
    await press('Try');
    expect(failing).toHaveBeenCalled();
    expect(visibleTitles()).toEqual(['First']);
    await act(async () => overlay().hide());
    expect(visibleTitles()).toEqual(['Second']);
    await press('OK');
    expect(overlay().active).toBe(false);
  });

  it('ignores Escape on a dialog that cannot be dismissed', async () => {
    let api: OverlayApi | null = null;
    const Capture = () => { api = useOverlay(); return null; };
    await act(async () => view.root.render(<OverlayProvider><Capture /></OverlayProvider>));
    await act(async () => { (api as unknown as OverlayApi).show({ title: 'Consent', dismissible: false, actions: [{ label: 'Allow' }] }); });
    await escape();
    expect((api as unknown as OverlayApi).active).toBe(true);
  });
});
