// @vitest-environment happy-dom
import { act } from 'react';
import { beforeAll, describe, expect, it } from 'vitest';
import { i18n } from '@/i18n';
import type { SchedulerModel } from '@/formats';
import { ResponsiveLayoutProvider } from '@/layout/responsiveLayout';
import { useTestRoot } from '@/testing/reactRoot';
import { SchedulerView } from './SchedulerView';

const view = useTestRoot();
beforeAll(async () => {
  await i18n.changeLanguage('en');
});
const TODAY = '2026-03-05';
const model: SchedulerModel = {
  dates: ['2026-03-04', '2026-03-05'],
  tasks: [
    { id: 'a', date: '2026-03-04', text: 'Call the printer', done: false, due: TODAY },
    { id: 'b', date: '2026-03-04', text: 'Old errand', done: true },
    { id: 'c', date: '2026-03-05', text: 'Proofs', done: false, tag: 'errands' },
  ],
  extra: [],
};

function render(onChange?: (update: (model: SchedulerModel) => SchedulerModel) => Promise<void>) {
  act(() => view.root.render(<ResponsiveLayoutProvider><SchedulerView data={model} today={TODAY} editable={onChange !== undefined} onChange={onChange} /></ResponsiveLayoutProvider>));
  const sections = () => [...view.host.querySelectorAll<HTMLElement>('[data-testid="scheduler-section"]')]
    .map((section) => [section.dataset.date, [...section.querySelectorAll('[data-testid="scheduler-task"] input[type="checkbox"]')].map((box) => box.getAttribute('aria-label'))]);
  return { sections };
}

describe('scheduler view', () => {
  it('read-only with the filter "today" lists a task due today under the date it stands under', () => {
    const { sections } = render();
    const tab = [...view.host.querySelectorAll<HTMLButtonElement>('[role="tab"]')].find((button) => button.textContent?.startsWith('Today'));
    expect(tab?.textContent).toBe('Today 2');
    act(() => tab!.click());
    expect(sections()).toEqual([['2026-03-04', ['Call the printer']], ['2026-03-05', ['Proofs']]]);
  });

  it('sends one change per task at a time, and says so when a save fails', async () => {
    const updates: ((model: SchedulerModel) => SchedulerModel)[] = [];
    let fail!: (error: Error) => void;
    render((update) => {
      updates.push(update);
      return new Promise((_, reject) => {
        fail = reject;
      });
    });
    const box = view.host.querySelector<HTMLInputElement>('input[aria-label="Call the printer"]')!;
    act(() => box.click());
    act(() => box.click());
    expect(updates).toHaveLength(1);
    expect(updates[0](model).tasks[0].done).toBe(true);
    await act(async () => fail(new Error('full disk')));
    expect(view.host.querySelector('[role="alert"]')?.textContent).toBe('Could not save. Try again.');
  });

  it('the tag button of a custom tag sets work', () => {
    const updates: ((model: SchedulerModel) => SchedulerModel)[] = [];
    render(async (update) => {
      updates.push(update);
    });
    const proofs = [...view.host.querySelectorAll('[data-testid="scheduler-task"]')].find((row) => row.querySelector('input[aria-label="Proofs"]'))!;
    act(() => proofs.querySelector<HTMLButtonElement>('[data-testid="scheduler-tag"]')!.click());
    expect(updates[0](model).tasks[2].tag).toBe('work');
  });
});
