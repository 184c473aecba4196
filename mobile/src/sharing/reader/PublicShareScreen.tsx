// The reader page of a public share: no identity, database or sync; the text is opened in the browser.
import { useMemo, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { CastReadView, WorldDocumentView } from '@/cards';
import { PublicLinkPreviewsContext, type LinkPreviewData } from '@/editor/linkPreview';
import { ReadingImagesContext, StaticBookCharactersProvider, type ReadingImages } from '@/editor/renderer';
import { recognizeWritingType } from '@/formats/recognizeWritingType';
import { typedReading } from '@/formats/typedReading';
import { AppText } from '@/kit/AppText';
import { Icon } from '@/kit/Icon';
import { ScreenState } from '@/kit/StateNotice';
import { useThemeColors } from '@/kit/useThemeColors';
import { DiaryDocumentView } from '@/library/writing/diary/DiaryDocumentView';
import { TimelineReadView } from '@/library/writing/TimelineReadView';
import type { PublicDocument } from '../snapshotFormat';
import { PublicReadingBody } from './PublicReadingBody';
import { usePublicShare } from './usePublicShare';

const WIDE = 1152;
const NARROW = 768;
const WIDE_TYPES = new Set(['world', 'timeline', 'characters']);

/** The document's pictures, portraits and link cards, from the snapshot only: nothing is fetched for a reader. */
export function PublicDocumentAssetsProvider({ document, children }: { document: PublicDocument; children: ReactNode }) {
  const images = useMemo<ReadingImages>(() => {
    const assets = document.assets ?? {};
    return {
      attachmentUri: async (name) => assets[name],
      renderAttachment: (name, caption) => (assets[name] ? <img src={assets[name]} alt={caption ?? ''} style={{ maxWidth: '100%', borderRadius: 12 }} /> : null),
      // Pictures from elsewhere on the web are not loaded for readers: the share holds what it shows.
      renderWebImage: () => null,
    };
  }, [document]);
  const previews = useMemo(() => new Map<string, LinkPreviewData>(Object.entries(document.linkPreviews ?? {})), [document]);
  return (
    <ReadingImagesContext.Provider value={images}>
      <PublicLinkPreviewsContext.Provider value={previews}>{children}</PublicLinkPreviewsContext.Provider>
    </ReadingImagesContext.Provider>
  );
}

/** A shared document's body in the view of its type: diary, world, cast and timeline views, else its Markdown. */
export function PublicDocumentBody({ document, bookTitle }: { document: PublicDocument; bookTitle: string }) {
  const typed = useMemo(() => typedReading(document.markdown), [document.markdown]);
  switch (typed?.kind) {
    case 'diary':
      return <DiaryDocumentView data={typed.data} />;
    case 'world':
      return <WorldDocumentView data={typed.data} />;
    case 'cast':
      return <CastReadView content={document.markdown} title={document.title} />;
    case 'timeline':
      return <TimelineReadView content={typed.data} title={document.title} subtitle={bookTitle} />;
    default:
      // A scheduler arrives as its text already.
      return <PublicReadingBody text={document.markdown} />;
  }
}

function Rule() {
  const colors = useThemeColors();
  return <hr style={{ border: 0, borderTop: `1px solid ${colors.outlineVariant}`, margin: '16px 0' }} />;
}

export function PublicShareScreen({ token }: { token: string }) {
  const { t, i18n } = useTranslation();
  const colors = useThemeColors();
  const { snapshot, error, loading } = usePublicShare(token);
  if (error) return <div data-testid="public-share" style={{ display: 'flex', minHeight: '100vh' }}><ScreenState kind="error" title={error} /></div>;
  if (loading || !snapshot) {
    return (
      <div data-testid="public-share" style={{ display: 'flex', minHeight: '100vh', alignItems: 'center', justifyContent: 'center' }}>
        <AppText role="status" style={{ color: colors.onSurfaceVariant }}>{t('appMessages.message182')}</AppText>
      </div>
    );
  }
  const wide = snapshot.books.some((book) => book.documents.some((document) => WIDE_TYPES.has(recognizeWritingType(document.markdown) ?? '')));
  const date = (iso: string) => {
    const parsed = new Date(iso);
    return Number.isNaN(parsed.getTime()) ? iso : new Intl.DateTimeFormat(i18n.language, { dateStyle: 'medium', timeStyle: 'short' }).format(parsed);
  };
  return (
    <div data-testid="public-share" style={{ minHeight: '100vh', overflowY: 'auto', background: colors.background, color: colors.onSurface }}>
      <main style={{ maxWidth: wide ? WIDE : NARROW, margin: '0 auto', padding: 24 }}>
        <header style={{ display: 'flex', alignItems: 'center', justifyContent: 'space-between' }}>
          <AppText fontRole="heading" style={{ fontSize: 18 }}>{t('publicReader.brand')}</AppText>
          <span style={{ display: 'inline-flex', alignItems: 'center', gap: 6, color: colors.onSurfaceVariant }}>
            <Icon name="public" size={16} color={colors.onSurfaceVariant} />
            <AppText style={{ fontSize: 13, color: colors.onSurfaceVariant }}>{t('publicReader.label')}</AppText>
          </span>
        </header>
        <Rule />
        {snapshot.books.map((book, bookIndex) => book.documents.map((document, documentIndex) => (
          <article key={`${bookIndex}-${documentIndex}`} style={{ marginBottom: 40 }}>
            <PublicDocumentAssetsProvider document={document}>
              <StaticBookCharactersProvider characters={document.characters ?? []}>
                <AppText style={{ fontSize: 13, color: colors.onSurfaceVariant }}>{book.title}</AppText>
                <AppText as="h1" fontRole="heading" style={{ fontSize: 30, lineHeight: '40px', margin: '4px 0' }}>{document.title}</AppText>
                <AppText style={{ fontSize: 12, color: colors.onSurfaceVariant }}>{t('publicReader.updated', { date: date(document.updatedAt ?? snapshot.createdAt) })}</AppText>
                <Rule />
                <PublicDocumentBody document={document} bookTitle={book.title} />
              </StaticBookCharactersProvider>
            </PublicDocumentAssetsProvider>
          </article>
        )))}
        <Rule />
        <AppText as="p" style={{ fontSize: 12, color: colors.onSurfaceVariant, textAlign: 'center' }}>{t('publicReader.footer')}</AppText>
      </main>
    </div>
  );
}
