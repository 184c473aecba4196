// @vitest-environment happy-dom
import { act, Profiler, useState } from 'react';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { plainDocument, seedDocument } from '@/content/editorTesting';
import { useContentFixture } from '@/content/testing';
import { EditorContentProvider } from '@/editor/editorContent';
import { CheckpointStatusStore } from '@/editor/surface';
import { type ManuscriptDraft, prepareProseManuscript, useProseV2Manuscript } from '@/editor/manuscript';
import { failDraftUpdates, paragraphs } from '@/editor/manuscript/fixtures/manuscriptTesting';
import { i18n } from '@/i18n';
import { ResponsiveLayoutProvider } from '@/layout/responsiveLayout';
import { useTestRoot } from '@/testing/reactRoot';
import { ManuscriptStatistics, OnSaved, SaveRetry, SavingHeader } from './checkpointViews';

const fixture = useContentFixture();
const view = useTestRoot();
let language = '';

beforeAll(async () => {
  language = i18n.language;
  await i18n.changeLanguage('en');
});

afterAll(async () => {
  await i18n.changeLanguage(language);
});

// A writing screen reduced to what shows a checkpoint's state, counting its own renders.
function renderScreen(draft: ManuscriptDraft) {
  const seen = { renders: 0, header: 0, saved: 0, manuscript: undefined as ReturnType<typeof useProseV2Manuscript> | undefined };
  const surface = new CheckpointStatusStore();
  const saved = () => {
    seen.saved += 1;
  };
  function Screen() {
    const manuscript = useProseV2Manuscript(draft);
    const [retried, setRetried] = useState(0);
    seen.renders += 1;
    seen.manuscript = manuscript;
    const nothing = () => undefined;
    return (
      <>
        <OnSaved manuscript={manuscript} saved={saved} />
        <Profiler id="header" onRender={() => { seen.header += 1; }}>
          <SavingHeader manuscript={manuscript} surface={surface} wide disabled={false} themeLabel="Dark mode"
            onBack={nothing} onArchive={nothing} onResources={nothing} onTheme={nothing} onSave={nothing} />
        </Profiler>
        <span data-testid="statistics"><ManuscriptStatistics manuscript={manuscript} /></span>
        <SaveRetry manuscript={manuscript} label={`Retry ${retried}`} onPress={() => setRetried((count) => count + 1)} />
      </>
    );
  }
  act(() => view.root.render(
    <EditorContentProvider getStore={async () => fixture().store}>
      <ResponsiveLayoutProvider>
        <Screen />
      </ResponsiveLayoutProvider>
    </EditorContentProvider>,
  ));
  const text = (selector: string) => view.host.querySelector(selector)?.textContent ?? null;
  return {
    seen,
    surface,
    shown: () => ({
      state: text('[data-testid="save-state"]'),
      error: view.host.querySelector('[data-save-error]') !== null,
      statistics: text('[data-testid="statistics"]'),
      retry: [...view.host.querySelectorAll('button')].find((button) => button.textContent?.startsWith('Retry'))?.textContent ?? null,
    }),
  };
}

async function openedDraft(body: string): Promise<ManuscriptDraft> {
  const document = plainDocument({ body });
  await seedDocument(fixture().context, document);
  return prepareProseManuscript(fixture().store, document, { isNew: false, deferCreation: false, synchronize: true });
}

describe('the writing screen\'s save state and counts', () => {
  it('shows each checkpoint\'s counts and save state without rendering the screen again', async () => {
    const { seen, surface, shown } = renderScreen(await openedDraft('One two'));
    expect(shown()).toEqual({ state: 'Saved on device', error: false, statistics: '7 characters · 2 words', retry: null });
    const renders = seen.renders;

    act(() => surface.set('saving'));
    expect(shown().state).toBe('Saving…');
    await act(() => seen.manuscript!.onCheckpoint(paragraphs(['One two three', 'four'], 2)));
    act(() => surface.set('saved'));
    expect(shown()).toEqual({ state: 'Saved on device', error: false, statistics: '19 characters · 4 words', retry: null });
    expect(seen.renders).toBe(renders);
    // The saved position is recorded once the save is done.
    expect(seen.saved).toBeGreaterThan(1);
  });

  it('renders the header only when the save state it shows changes', async () => {
    const { seen, surface, shown } = renderScreen(await openedDraft('One two'));
    const header = seen.header;
    act(() => surface.set('pending'));
    expect([shown().state, seen.header - header]).toEqual(['Saving…', 1]);
    // Waiting and being stored read the same, on the surface's side and on the draft's.
    act(() => surface.set('saving'));
    await act(() => seen.manuscript!.onCheckpoint(paragraphs(['One two three'], 2)));
    expect([shown().state, seen.header - header]).toEqual(['Saving…', 1]);
    act(() => surface.set('saved'));
    expect([shown().state, seen.header - header]).toEqual(['Saved on device', 2]);
  });

  it('shows a failed save, its retry and the surface\'s error, and takes the error away once a save goes through', async () => {
    const { seen, surface, shown } = renderScreen(await openedDraft('Start'));
    await failDraftUpdates(fixture(), true);
    await act(() => seen.manuscript!.onCheckpoint(paragraphs(['Start again'], 2)).catch(() => undefined));
    expect(shown()).toMatchObject({ error: true, statistics: '11 characters · 2 words', retry: 'Retry 0' });

    await failDraftUpdates(fixture(), false);
    await act(() => seen.manuscript!.save());
    expect(shown()).toMatchObject({ state: 'Saved on device', error: false, retry: null });
    act(() => surface.set('error'));
    expect(shown()).toMatchObject({ error: true, retry: null });
  });
});
