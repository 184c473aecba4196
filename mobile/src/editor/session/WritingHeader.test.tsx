// @vitest-environment happy-dom
import { act } from 'react';
import { describe, expect, it } from 'vitest';
import { i18n } from '@/i18n';
import { ResponsiveLayoutProvider } from '@/layout/responsiveLayout';
import { useTestRoot } from '@/testing/reactRoot';
import { WritingHeader } from './WritingHeader';

const view = useTestRoot();

function render(width: number, wide: boolean, saveError = false) {
  Object.defineProperty(window, 'innerWidth', { value: width, configurable: true });
  const pressed: string[] = [];
  act(() => view.root.render(
    <ResponsiveLayoutProvider>
      <WritingHeader wide={wide} saveLabel={saveError ? 'Could not save' : 'Saved on device'} saveError={saveError} disabled={false}
        themeLabel="Dark mode" onBack={() => pressed.push('back')} onArchive={() => pressed.push('archive')} archiveDisabled
        onResources={() => pressed.push('resources')} onTheme={() => pressed.push('theme')} onSave={() => pressed.push('save')} />
    </ResponsiveLayoutProvider>,
  ));
  const state = view.host.querySelector('[data-testid="save-state"]') as HTMLElement;
  return { pressed, state, button: (label: string) => view.host.querySelector<HTMLButtonElement>(`button[aria-label="${label}"]`) };
}

describe('the writing header', () => {
  it.each([
    // window width, wide layout, icon shown, label shown, save as a labelled button
    [320, false, false, false, false],
    [360, false, true, false, false],
    [420, false, true, true, false],
    [1180, true, true, true, true],
  ])('at %i px (wide %s) shows the icon %s, the label %s, a labelled save button %s', (width, wide, icon, label, labelled) => {
    const { state } = render(width, wide);
    expect(state.querySelector('svg') !== null).toBe(icon);
    expect(state.textContent).toBe(label ? 'Saved on device' : '');
    expect([...view.host.querySelectorAll('button')].some((button) => button.textContent?.trim() === i18n.t('reading.save'))).toBe(labelled);
  });

  it('marks a failed save and leaves a disabled archive unpressable', () => {
    const { state, pressed, button } = render(1180, true, true);
    expect(state.getAttribute('data-save-error')).toBe('true');
    expect(state.textContent).toBe('Could not save');
    expect(button(i18n.t('editor.versions.archive'))?.disabled).toBe(true);
    act(() => button('Dark mode')?.click());
    expect(pressed).toEqual(['theme']);
  });
});
