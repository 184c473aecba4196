// @vitest-environment happy-dom
import { act } from 'react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { LocalContentProvider } from '@/content';
import { BOOK, DOC, plainDocument } from '@/content/editorTesting';
import { seedBook, useContentFixture } from '@/content/testing';
import { EditorContentProvider } from '@/editor/editorContent';
import { CAST_KEYS, CAST_ROLES, WORLD_MARKER, parseCast, parseWorld } from '@/formats';
import { baseI18nInitialization, i18n } from '@/i18n/i18n';
import { ResponsiveLayoutProvider } from '@/layout/responsiveLayout';
import { LifecycleProvider } from '@/lifecycle/Lifecycle';
import { useTestRoot } from '@/testing/reactRoot';
import { createCastStarter } from './castStarter';
import { CastWritingSession } from './CastWritingSession';
import { WorldWritingSession } from './WorldWritingSession';

// The library is local and ready from the start.
vi.mock('@/sync/context/SyncProvider', () => ({ useSync: () => ({ ready: true, contentRevision: 0, providerKind: null }) }));

const view = useTestRoot();
const fixture = useContentFixture();
const eventually = (check: () => unknown) => vi.waitFor(check, { timeout: 10_000, interval: 20 });
const stored = async () => (await fixture().store.getDocument(DOC))?.body;

/** Opens a new, not yet stored document of the book in the session, as the new-writing screen does. */
async function openNew(Session: typeof CastWritingSession) {
  await seedBook(fixture().context, BOOK);
  const router = createMemoryRouter([
    { path: '/write', element: <Session initial={plainDocument({ title: '', body: '' })} isNew /> },
    { path: '/note/:id', element: <p data-testid="reading" /> },
  ], { initialEntries: ['/write'] });
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  await act(async () => view.root.render(
    <QueryClientProvider client={client}>
      <LocalContentProvider getContentStore={async () => fixture().store}>
        <EditorContentProvider getStore={async () => fixture().store}>
          <LifecycleProvider>
            <ResponsiveLayoutProvider><RouterProvider router={router} /></ResponsiveLayoutProvider>
          </LifecycleProvider>
        </EditorContentProvider>
      </LocalContentProvider>
    </QueryClientProvider>,
  ));
  return router;
}

const names = () => [...document.querySelectorAll<HTMLInputElement>('input.cards-name')];
const back = () => act(async () => (document.querySelector('button[aria-label="Back"]') as HTMLButtonElement).click());

beforeAll(async () => {
  await baseI18nInitialization;
  await i18n.changeLanguage('en');
});
beforeEach(() => localStorage.clear());

describe('the cast starter', () => {
  it.each(['en', 'ko'])('holds three cards in %s, the first related to the second and the third to the first', async (language) => {
    const t = i18n.getFixedT(language);
    const starter = createCastStarter(t);
    const [first, second, third] = starter.cards;
    expect(starter.cards.map((card) => card.name)).toEqual([t('cast.starterName1'), t('cast.starterName2'), t('cast.starterName3')]);
    expect(new Set(starter.cards.map((card) => card.name)).size).toBe(3);
    expect(starter.cards.map((card) => card.values.get(CAST_KEYS.role))).toEqual(CAST_ROLES.slice(0, 3));
    expect(starter.cards.map((card) => card.values.get(CAST_KEYS.intro))).toEqual([t('cast.starterIntro1'), t('cast.starterIntro2'), t('cast.starterIntro3')]);
    expect(starter.cards.map((card) => card.values.get(CAST_KEYS.relations)))
      .toEqual([`${second!.name} — ${t('cast.preset2')}`, undefined, `${first!.name} — ${t('cast.preset4')}`]);
    expect(t('cast.preset2')).not.toBe('cast.preset2');
    expect(new Set(starter.cards.map((card) => card.id)).size).toBe(3);
    expect(createCastStarter(t).cards[0]!.id).not.toBe(first!.id);
  });
});

describe('the cast session', () => {
  it('shows a new cast\'s starter cards and stores them, relations and all, on the way back to reading', async () => {
    const router = await openNew(CastWritingSession);
    await eventually(() => expect(names().map((input) => input.value)).toEqual(['Mira', 'Theo', 'Victor']));
    expect(await stored()).toBeUndefined();
    await back();
    await eventually(() => expect(router.state.location.pathname).toBe(`/note/${DOC}`));
    const cast = parseCast((await stored()) ?? '');
    expect(cast?.cards.map((card) => card.name)).toEqual(['Mira', 'Theo', 'Victor']);
    expect(cast?.cards.map((card) => card.values.get(CAST_KEYS.relations))).toEqual(['Theo — Friends', undefined, 'Mira — Rivals']);
    expect(cast?.cards.map((card) => card.values.get(CAST_KEYS.role))).toEqual(CAST_ROLES.slice(0, 3));
  });

  it('saves a renamed card with the relation lines that named it', async () => {
    await openNew(CastWritingSession);
    await eventually(() => expect(names()).toHaveLength(3));
    const first = names()[0]!;
    await act(async () => {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(first, 'Mirabel');
      first.dispatchEvent(new Event('input', { bubbles: true }));
    });
    await act(async () => first.dispatchEvent(new FocusEvent('focusout', { bubbles: true })));
    await eventually(async () => {
      const cast = parseCast((await stored()) ?? '');
      expect(cast?.cards.map((card) => card.name)).toEqual(['Mirabel', 'Theo', 'Victor']);
      expect(cast?.cards[2]?.values.get(CAST_KEYS.relations)).toBe('Mirabel — Rivals');
    });
  });
});

describe('the world session', () => {
  it('stores an untouched new world as the empty model, so that it reads as a world', async () => {
    const router = await openNew(WorldWritingSession);
    await eventually(() => expect(document.querySelector('[data-testid="world-session"]')).not.toBeNull());
    await back();
    await eventually(() => expect(router.state.location.pathname).toBe(`/note/${DOC}`));
    const body = (await stored()) ?? '';
    expect(body.trim().startsWith(WORLD_MARKER)).toBe(true);
    expect(parseWorld(body)).toEqual({ cards: [], extra: [] });
  });
});
