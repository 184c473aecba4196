// @vitest-environment happy-dom
import { act } from 'react';
import { I18nextProvider } from 'react-i18next';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { emptyTimeline, newTimelineEvent, serializeCast, serializeDiary, serializeTimeline, serializeWorld } from '@/formats';
import { baseI18nInitialization, i18n } from '@/i18n/i18n';
import { ResponsiveLayoutProvider } from '@/layout/responsiveLayout';
import { useTestRoot } from '@/testing/reactRoot';
import type { PublicDocument } from '../snapshotFormat';
import { PublicDocumentAssetsProvider, PublicDocumentBody } from './PublicShareScreen';

const view = useTestRoot();
beforeAll(() => baseI18nInitialization.then(() => i18n.changeLanguage('en')));
afterEach(() => vi.unstubAllGlobals());

const card = (id: string, name: string) => ({ id, name, values: new Map([['역할', '주연']]) });

async function render(document: PublicDocument) {
  await act(async () => view.root.render(
    <I18nextProvider i18n={i18n}>
      <ResponsiveLayoutProvider>
        <PublicDocumentAssetsProvider document={document}>
          <PublicDocumentBody document={document} bookTitle="Harbour" />
        </PublicDocumentAssetsProvider>
      </ResponsiveLayoutProvider>
    </I18nextProvider>,
  ));
}

describe('a shared document on its public page', () => {
  it.each([
    ['diary', serializeDiary({ entries: [{ date: '2026-03-02', text: 'Fog over the pier.' }] }), '[data-testid="diary-view"]'],
    ['timeline', serializeTimeline({ ...emptyTimeline(), events: [{ ...newTimelineEvent(), time: '1901', title: 'The lamp is lit' }] }), '[data-testid="timeline-read-view"]'],
    ['cast', serializeCast({ cards: [card('c-1', 'Mira')], extra: [] }), '.cards-toolbar'],
    ['world', serializeWorld({ cards: [card('w-1', 'The Pier')], extra: [] }), '.cards-view'],
  ])('draws a %s in the view of its type, not as its stored text', async (_kind, markdown, selector) => {
    await render({ title: 'Shared', markdown });
    expect(view.host.querySelector(selector)).not.toBeNull();
    expect(view.host.textContent).not.toContain('<!--tavrin');
  });

  it('shows a link\'s card from the snapshot and fetches nothing for it', async () => {
    const fetchSpy = vi.fn(async () => new Response('', { status: 500 }));
    vi.stubGlobal('fetch', fetchSpy);
    await render({
      title: 'Notice',
      markdown: 'Read [the notice](https://notice.example.com/board) today.\n\nSee [elsewhere](https://other.example.com).',
      linkPreviews: { 'https://notice.example.com/board': { url: 'https://notice.example.com/board', title: 'Harbour board', description: 'Sailings this week' } },
    });
    await act(() => new Promise((resolve) => setTimeout(resolve, 600)));
    const cards = view.host.querySelectorAll('[data-testid="link-preview"]');
    expect(cards).toHaveLength(1);
    expect(cards[0].textContent).toContain('Harbour board');
    expect(cards[0].textContent).toContain('notice.example.com');
    expect(fetchSpy).not.toHaveBeenCalled();
  });
});
