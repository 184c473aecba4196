// @vitest-environment happy-dom
import { act } from 'react';
import { beforeAll, describe, expect, it } from 'vitest';
import { i18n } from '@/i18n';
import { useTestRoot } from '@/testing/reactRoot';
import { WritingViewToggle } from './WritingViewToggle';

const view = useTestRoot();
beforeAll(async () => {
  await i18n.changeLanguage('en');
});

function render(preview: boolean) {
  const chosen: boolean[] = [];
  act(() => view.root.render(<WritingViewToggle preview={preview} onChange={(next) => chosen.push(next)} />));
  const tabs = [...view.host.querySelectorAll<HTMLButtonElement>('[role="tab"]')];
  return { chosen, tabs };
}

describe('write/preview toggle', () => {
  it('is a tab list labelled as the preview, with write then preview and the current one selected', () => {
    const { tabs } = render(true);
    expect(view.host.querySelector('[role="tablist"]')?.getAttribute('aria-label')).toBe('Preview');
    expect(tabs.map((tab) => [tab.textContent, tab.getAttribute('aria-selected')])).toEqual([['Write', 'false'], ['Preview', 'true']]);
  });

  it.each([
    { preview: true, press: 0, chosen: [false] },
    { preview: false, press: 1, chosen: [true] },
    { preview: true, press: 1, chosen: [] },
    { preview: false, press: 0, chosen: [] },
  ])('showing preview=$preview, pressing tab $press reports $chosen', ({ preview, press, chosen }) => {
    const rendered = render(preview);
    act(() => rendered.tabs[press]!.click());
    expect(rendered.chosen).toEqual(chosen);
  });
});
