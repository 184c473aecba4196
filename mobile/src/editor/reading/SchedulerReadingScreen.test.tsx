// @vitest-environment happy-dom
import { act } from 'react';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { LocalContentProvider } from '@/content';
import { BOOK, DOC, plainDocument, seedDocument } from '@/content/editorTesting';
import { seedBook, useContentFixture } from '@/content/testing';
import { EditorContentProvider } from '@/editor/editorContent';
import { parseScheduler, serializeScheduler, type SchedulerModel } from '@/formats';
import { baseI18nInitialization, i18n } from '@/i18n/i18n';
import { ResponsiveLayoutProvider } from '@/layout/responsiveLayout';
import { LifecycleProvider } from '@/lifecycle/Lifecycle';
import { useTestRoot } from '@/testing/reactRoot';
import { SchedulerReadingScreen } from './SchedulerReadingScreen';

const view = useTestRoot();
const fixture = useContentFixture();
const eventually = (check: () => unknown) => vi.waitFor(check, { timeout: 10_000, interval: 20 });

const model: SchedulerModel = {
  dates: ['2026-03-05'],
  tasks: [
    { id: 'a', date: '2026-03-05', text: 'Call the printer', done: false },
    { id: 'b', date: '2026-03-05', text: 'Proofs', done: false },
  ],
  extra: [],
};

/**
 * The real store behind a door: while `failing` its document saves fail (a full disk, never retried), and
 * while `held` they wait until `release` is called.
 */
function guardedStore() {
  const door = { failing: false, held: false, waiting: [] as (() => void)[] };
  const store = new Proxy(fixture().store, {
    get(target, property, receiver) {
      const value = Reflect.get(target, property, receiver) as unknown;
      const saves = property === 'saveDocument' || property === 'saveDocumentChange';
      if (!saves || typeof value !== 'function') return typeof value === 'function' ? value.bind(target) : value;
      return async (...args: unknown[]) => {
        if (door.held) await new Promise<void>((resolve) => door.waiting.push(resolve));
        if (door.failing) throw new Error('SQLITE_FULL: database or disk is full');
        return (value as (...given: unknown[]) => Promise<unknown>).apply(target, args);
      };
    },
  });
  const release = () => {
    door.held = false;
    for (const resolve of door.waiting.splice(0)) resolve();
  };
  return { store, door, release };
}

async function open() {
  await seedBook(fixture().context, BOOK);
  const initial = plainDocument({ title: 'Week', body: serializeScheduler(model) });
  await seedDocument(fixture().context, initial);
  const guarded = guardedStore();
  const router = createMemoryRouter([
    { path: '/library', element: <p data-testid="library" /> },
    { path: '/note/:id', element: <SchedulerReadingScreen initial={initial} onMore={() => undefined} /> },
  ], { initialEntries: ['/library', `/note/${DOC}`], initialIndex: 1 });
  await act(async () => view.root.render(
    <LocalContentProvider getContentStore={async () => guarded.store}>
      <EditorContentProvider getStore={async () => guarded.store}>
        <LifecycleProvider>
          <ResponsiveLayoutProvider><RouterProvider router={router} /></ResponsiveLayoutProvider>
        </LifecycleProvider>
      </EditorContentProvider>
    </LocalContentProvider>,
  ));
  await eventually(() => expect(box('Call the printer')).not.toBeNull());
  return { router, ...guarded };
}

const box = (text: string) => view.host.querySelector<HTMLInputElement>(`input[type="checkbox"][aria-label="${text}"]`);
const status = () => view.host.querySelector('[data-testid="save-state"]')?.textContent;
const saveError = () => view.host.querySelector('[data-testid="scheduler-save-error"]');
const button = (label: string) => [...view.host.querySelectorAll<HTMLButtonElement>('button')].find((entry) => entry.getAttribute('aria-label') === label || entry.textContent === label);
const done = async () => parseScheduler((await fixture().store.getDocument(DOC))?.body ?? '')?.tasks.filter((task) => task.done).map((task) => task.text);
const tick = (text: string) => act(async () => box(text)!.click());
const back = () => act(async () => button('Back')!.click());

beforeAll(async () => {
  await baseI18nInitialization;
  await i18n.changeLanguage('en');
});
beforeEach(() => localStorage.clear());

describe('the scheduler reading screen', () => {
  it('shows the title as a heading and saves a ticked task at once', async () => {
    await open();
    expect(view.host.querySelector('[role="heading"][aria-level="1"]')?.textContent).toBe('Week');
    expect(view.host.querySelector('h1')?.textContent).toBe('Scheduler');
    await tick('Call the printer');
    await eventually(async () => expect(await done()).toEqual(['Call the printer']));
    await eventually(() => expect(status()).toBe('Saved'));
    expect(saveError()).toBeNull();
  });

  it('keeps a tick whose save failed, stays on back, and stores it on retry', async () => {
    const { router, door } = await open();
    door.failing = true;
    await tick('Call the printer');
    await eventually(() => expect(saveError()?.textContent).toContain('Could not save. Try again.'));
    expect(status()).toBe('Could not save. Try again.');
    expect(box('Call the printer')?.checked).toBe(true);
    expect(await done()).toEqual([]);

    await back();
    expect(router.state.location.pathname).toBe(`/note/${DOC}`);
    expect(box('Call the printer')?.checked).toBe(true);

    door.failing = false;
    await act(async () => button('Try again')!.click());
    await eventually(async () => expect(await done()).toEqual(['Call the printer']));
    await eventually(() => expect(status()).toBe('Saved'));
    expect(saveError()).toBeNull();
    await back();
    await eventually(() => expect(router.state.location.pathname).toBe('/library'));
  });

  it('waits on back for a save still running, and leaves once it is stored', async () => {
    const { router, door, release } = await open();
    door.held = true;
    await tick('Proofs');
    await eventually(() => expect(status()).toBe('Saving…'));
    await back();
    expect(router.state.location.pathname).toBe(`/note/${DOC}`);
    expect(await done()).toEqual([]);
    await act(async () => release());
    await eventually(() => expect(router.state.location.pathname).toBe('/library'));
    expect(await done()).toEqual(['Proofs']);
  });
});
