import './reading.css';
import { useCallback, useContext, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { useLocalContent } from '@/content';
import { ANNOTATION_ID_PREFIX, parseDocumentAnnotations } from '@/editor/markdown/annotations';
import { imageAttachmentId, imageCaption, referencedMarkdownImageIds } from '@/editor/markdown/bodyBlocks';
import {
  AnnotationList, BlockDecorationFrame, BlockLinkPreviews, ImageFigure, LinkPreviewScopeContext, PreparedReadingParagraph, ReadingImagesContext, SafeMarkdown,
  previewOwners, resolveReadingPresentation, useReadingAppearance, type ReadingImages,
} from '@/editor/renderer';
import { IconButton } from '@/kit/Button';
import { Icon } from '@/kit/Icon';
import { AppText } from '@/kit/AppText';
import { DetailHeader } from '@/kit/headers';
import { ManuscriptArchive, useReadingManuscript } from '@/editor/versions';
import { ScreenState } from '@/kit/StateNotice';
import { useThemeColors } from '@/kit/useThemeColors';
import { useResponsiveLayout } from '@/layout/responsiveLayout';
import { useAppClock } from '@/lifecycle/appClock';
import { useLifecycle } from '@/lifecycle/Lifecycle';
import { formatAppDateTime, formatAppNumber, formatHomeDate } from '@/library/dates';
import { loadAttachmentUris } from '@/library/book/documentImages';
import { manuscriptStageOf } from '@/library/book/documentCardText';
import { ReadingImage as ReadingImageBox } from '@/library/book/ReadingImage';
import type { ReadingDocument } from '@/library/book/loadReading';
import { useReading } from '@/library/book/useReading';
import type { DocumentRecord } from '@/records';
import { goBack } from '@/routing/historyTrail';
import { routes } from '@/routing/routes';
import { useSync } from '@/sync/context/SyncProvider';
import { UIFontContext } from '@/theme/ThemeContext';
import { CoachmarkTarget } from '@/coachmarks/CoachmarkTarget';
import { typedReading } from '@/formats';
import { BookCharactersProvider } from './bookCharacters';
import { CardReadingScreen } from './CardReadingScreen';
import { TimelineReadingScreen } from './TimelineReadingScreen';
import { SchedulerReadingScreen } from './SchedulerReadingScreen';
import { ManuscriptLoading } from './ManuscriptLoading';
import { NeighbourCards } from './NeighbourCards';
import { bookNeighbours } from './neighbourDocuments';
import { createAnnotationChase } from './annotationChase';
import { DocumentMenu } from './DocumentMenu';
import { FindBar, useFindShortcut } from './FindBar';
import { structuredReadingView } from '@/library/writing';
import { type ReadingBlock, previewTexts, readingBlocks, referencesAnnotation } from './readingBlocks';
import { ReadingSidebar } from './ReadingSidebar';
import { readingHeadings, readingMatches, readingMetrics } from './readingText';
import { PreviewDirectionPicker, readPreviewDirection, savePreviewDirection } from './previewDirection';
import { ScrollJumpButton, useScrollJump } from './ScrollJumpButton';
import { useReadingPosition } from './useReadingPosition';
import { createRestoreHold } from './restoreHold';
import { VerticalPreview } from './VerticalPreview';
import { useListWindow } from './useListWindow';

const DESKTOP_WIDTH = 1024;

/** The stored record of a document as the reading query holds it, without the book's facts beside it. */
function storedRecord(document: ReadingDocument): DocumentRecord {
  return {
    id: document.id, bookId: document.bookId, title: document.title, body: document.body ?? '', imageAttachmentIds: document.imageAttachmentIds ?? [],
    blockLengths: document.blockLengths, manuscript: document.manuscript, createdAt: document.createdAt ?? document.updatedAt, updatedAt: document.updatedAt,
    editorVersion: document.editorVersion,
  };
}

function AttachmentImage({ attachmentId }: { attachmentId: string }) {
  const images = useContext(ReadingImagesContext);
  const [state, setState] = useState<{ uri?: string; loading: boolean; failed: boolean }>({ loading: true, failed: false });
  const [attempt, setAttempt] = useState(0);
  useEffect(() => {
    let live = true;
    setState({ loading: true, failed: false });
    images?.attachmentUri(attachmentId).then((uri) => live && setState({ uri, loading: false, failed: uri === undefined }), () => live && setState({ loading: false, failed: true }));
    return () => {
      live = false;
    };
  }, [images, attachmentId, attempt]);
  return <ReadingImageBox uri={state.uri} loading={state.loading} failed={state.failed} onRetry={() => setAttempt((value) => value + 1)} />;
}

/** The reading view of one document: its blocks, find, contents, the remembered position and the document menu. */
export function NoteDetailScreen({ noteId }: { noteId: string }) {
  const { t, i18n } = useTranslation();
  const navigate = useNavigate();
  const colors = useThemeColors();
  const layout = useResponsiveLayout();
  const desktop = layout.viewportWidth >= DESKTOP_WIDTH;
  const now = useAppClock();
  const reading = useReading(false, noteId);
  const [archiveOpen, setArchiveOpen] = useState(false);
  const manuscripts = useReadingManuscript(noteId, () => void reading.query.refetch(), archiveOpen);
  const { getRepository } = useLocalContent();
  const { downloadAttachments } = useSync();
  const typography = useContext(UIFontContext);
  const { appearance } = useReadingAppearance();
  const presentation = resolveReadingPresentation(typography, appearance, colors.primary);
  const document = reading.data?.documents.find((entry) => entry.id === noteId);
  const body = typeof document?.body === 'string' ? document.body : '';
  // One record per version of the document, so that the scheduler's form takes in only real changes.
  const record = useMemo(() => (document === undefined ? undefined : storedRecord(document)), [document]);
  const blocks = useMemo(() => readingBlocks(body), [body]);
  const annotations = useMemo(() => parseDocumentAnnotations(body), [body]);
  const headings = useMemo(() => readingHeadings(blocks), [blocks]);
  const metrics = useMemo(() => readingMetrics(body), [body]);
  const owners = useMemo(() => previewOwners(previewTexts(blocks)), [blocks]);
  const [finding, setFinding] = useState(false);
  const [search, setSearch] = useState('');
  const [caseSensitive, setCaseSensitive] = useState(false);
  const [matchIndex, setMatchIndex] = useState(0);
  const matches = useMemo(() => readingMatches(blocks, search, caseSensitive), [blocks, search, caseSensitive]);
  const [menuOpen, setMenuOpen] = useState(false);
  const [progress, setProgress] = useState(0);
  const [scrolling, setScrolling] = useState(false);
  const scrollingTimer = useRef<ReturnType<typeof setTimeout>>(undefined);
  useEffect(() => () => clearTimeout(scrollingTimer.current), []);
  const [activeHeadingId, setActiveHeadingId] = useState<string | undefined>();
  const [highlighted, setHighlighted] = useState<string | undefined>();
  const [vertical, setVertical] = useState(false);
  const [verticalAnchor, setVerticalAnchor] = useState<string | undefined>();
  const [verticalHeight, setVerticalHeight] = useState(400);
  const verticalBox = useRef<HTMLDivElement>(null);
  const list = useRef<HTMLDivElement>(null);
  const rowsBox = useRef<HTMLDivElement>(null);
  const footer = useRef<HTMLElement>(null);
  const blockKeys = useMemo(() => blocks.map((block) => block.id), [blocks]);
  // A restored position is held while its block is still being laid out (see restoreHold).
  const restoreScroll = useRef<(index: number) => void>(() => undefined);
  const releaseTarget = useRef<() => void>(() => undefined);
  const hold = useMemo(() => createRestoreHold({ scrollTo: (index) => restoreScroll.current(index), release: () => releaseTarget.current() }), []);
  useEffect(() => hold.forget, [hold, noteId]);
  const rows = useListWindow(blockKeys, list, rowsBox, (key) => {
    const held = hold.target;
    if (held !== undefined && blockKeys[held.index] === key) hold.measured(held.index);
  });
  const scrollList = useRef(rows.scrollTo);
  scrollList.current = rows.scrollTo;
  const chase = useMemo(() => createAnnotationChase({
    scrollToEnd: () => {
      if (list.current) scrollList.current(list.current.scrollHeight);
    },
    scrollTo: (top) => scrollList.current(top),
    measure: (id) => {
      const note = window.document.getElementById(ANNOTATION_ID_PREFIX + id);
      const box = footer.current;
      return {
        contentHeight: list.current?.scrollHeight ?? 0,
        footerHeight: box?.offsetHeight ?? 0,
        annotationOffset: note && box ? note.getBoundingClientRect().top - box.getBoundingClientRect().top : undefined,
      };
    },
  }), []);
  useEffect(() => chase.forget, [chase, noteId]);
  // Blocks that change size while an annotation is being reached put off settling on it; rows still filling in count too.
  const laidOutBody = document?.body;
  useEffect(() => {
    const scroller = list.current;
    if (scroller === null) return undefined;
    const observer = new ResizeObserver(() => chase.layout());
    for (const child of Array.from(scroller.children)) observer.observe(child);
    return () => observer.disconnect();
  }, [chase, laidOutBody, finding, vertical]);

  useEffect(() => setMatchIndex(0), [search, caseSensitive]);
  useLayoutEffect(() => {
    const box = verticalBox.current;
    if (box === null) return undefined;
    const measure = () => setVerticalHeight(Math.max(0, box.clientHeight));
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(box);
    return () => observer.disconnect();
  });
  const openFind = useCallback(() => setFinding(true), []);
  const closeFind = useCallback(() => {
    setFinding(false);
    setSearch('');
    setMatchIndex(0);
  }, []);
  const [directionSaving, setDirectionSaving] = useState(false);
  const [directionError, setDirectionError] = useState(false);
  const { reduceMotion } = useLifecycle();
  const jump = useScrollJump();
  useEffect(() => {
    let live = true;
    readPreviewDirection().then((value) => live && setVertical(value), () => undefined);
    return () => {
      live = false;
    };
  }, []);
  const chooseDirection = async (next: boolean) => {
    if (directionSaving) return;
    closeFind();
    setDirectionSaving(true);
    setDirectionError(false);
    try {
      await savePreviewDirection(next);
      setVertical(next);
    } catch {
      setDirectionError(true);
    } finally {
      setDirectionSaving(false);
    }
  };

  const scrollTarget = useRef<number | undefined>(undefined);
  const scrollRetry = useRef<ReturnType<typeof setTimeout>>(undefined);
  useEffect(() => () => clearTimeout(scrollRetry.current), []);
  const { scrollTo: scrollListTo, averageHeight } = rows;
  const scrollToBlock = useCallback((index: number, attempt = 0) => {
    const scroller = list.current;
    if (!scroller) return;
    if (attempt === 0) {
      scrollTarget.current = index;
      clearTimeout(scrollRetry.current);
    }
    const element = scroller.querySelector<HTMLElement>(`[data-block-index="${index}"]`);
    if (element) {
      // A restored position stands the same fraction into its block; any other target a little below the top.
      const held = hold.target;
      scrollListTo(element.offsetTop + (held?.index === index ? held.inset * element.getBoundingClientRect().height : -24));
      return;
    }
    // A row not mounted: scroll near where it should be, so the window takes it in, and try again shortly.
    if (attempt >= 8) return;
    scrollListTo(averageHeight * index);
    scrollRetry.current = setTimeout(() => {
      if (scrollTarget.current === index) scrollToBlock(index, attempt + 1);
    }, 100);
  }, [scrollListTo, averageHeight, hold]);
  restoreScroll.current = scrollToBlock;
  releaseTarget.current = () => {
    scrollTarget.current = undefined;
    clearTimeout(scrollRetry.current);
  };
  const position = useReadingPosition({ documentId: noteId, body, count: blocks.length, restore: (index, inset) => requestAnimationFrame(() => hold.restore(index, inset)) });
  const { markInteraction: markPositionTouched } = position;
  // The reader takes over: no restore or pending scroll moves the view any more, and the place is theirs to keep.
  const markReadingInteraction = useCallback(() => {
    hold.forget();
    markPositionTouched();
  }, [hold, markPositionTouched]);

  useFindShortcut(openFind, closeFind);
  const selectMatch = (index: number) => {
    if (matches.length === 0) return;
    const wrapped = ((index % matches.length) + matches.length) % matches.length;
    markReadingInteraction();
    setMatchIndex(wrapped);
    scrollToBlock(matches[wrapped].block);
  };

  const onScroll = () => {
    const scroller = list.current;
    if (!scroller) return;
    setScrolling(true);
    clearTimeout(scrollingTimer.current);
    scrollingTimer.current = setTimeout(() => setScrolling(false), 700);
    rows.onScroll();
    const range = scroller.scrollHeight - scroller.clientHeight;
    const offset = scroller.scrollTop;
    setProgress(range <= 1 || range - offset <= 1 ? 1 : Math.round(Math.min(1, Math.max(0, offset / range)) * 100) / 100);
    const index = rows.rowAt(offset);
    const height = index < 0 ? undefined : rows.measuredHeight(index);
    if (height === undefined) return;
    const top = rows.rowTop(index);
    position.record(index, Math.min(1, Math.max(0, (offset - top) / height)));
    setActiveHeadingId([...headings].reverse().find((heading) => heading.block <= index)?.id ?? headings[0]?.id);
  };

  const images = useMemo<ReadingImages>(() => ({
    attachmentUri: async (id) => (await loadAttachmentUris(getRepository, [id], downloadAttachments, new AbortController().signal))[0],
    renderAttachment: (id) => <AttachmentImage attachmentId={id} />,
    renderWebImage: (url, alt) => <ReadingImageBox uri={url} loading={false} failed={false} alt={alt} />,
  }), [getRepository, downloadAttachments]);

  const pressAnnotation = useCallback((id: string) => {
    markReadingInteraction();
    setHighlighted(id);
    setTimeout(() => setHighlighted((current) => (current === id ? undefined : current)), 1400);
    chase.open(id);
  }, [markReadingInteraction, chase]);

  if (reading.query.isPending) return <ManuscriptLoading preview={reading.data?.documents.find((entry) => entry.id === noteId)} />;
  if (document === undefined) {
    return reading.query.isError
      ? <ScreenState kind="error" title={t('reading.error')} actionLabel={t('reading.retry')} onAction={() => void reading.query.refetch()} />
      : <ScreenState kind="empty" title={t('reading.missing')} actionLabel={t('reading.openLibrary')} onAction={() => navigate(routes.library, { replace: true })} />;
  }

  const { siblings, place, previous, next } = bookNeighbours(reading.data?.documents ?? [], document.bookId, noteId);
  const title = document.title.trim() || t('reading.untitled');
  const stage = manuscriptStageOf(document);
  const japanese = i18n.resolvedLanguage === 'ja';
  const showVertical = japanese && vertical && !finding;
  const anchorIndex = verticalAnchor === undefined ? -1 : blocks.findIndex((block) => block.id === verticalAnchor);
  const shownProgress = showVertical ? (anchorIndex + 1) / Math.max(1, blocks.length) : progress;
  const unreferenced = (document.imageAttachmentIds ?? []).filter((id) => !referencedMarkdownImageIds(body).includes(id));

  // Cast, world and diary documents read on the card layout, a timeline and a scheduler on their own screens.
  const menu = <DocumentMenu open={menuOpen} onClose={() => setMenuOpen(false)} reading={reading} document={{ id: document.id, title: document.title, bookId: document.bookId }} />;
  const typed = typedReading(body);
  if (typed !== undefined) {
    return (
      <>
        {typed.kind === 'timeline' ? <TimelineReadingScreen model={typed.data} document={document} onMore={() => setMenuOpen(true)} />
          : typed.kind === 'scheduler' ? <SchedulerReadingScreen key={document.id} initial={record ?? storedRecord(document)} onMore={() => setMenuOpen(true)} />
          : <CardReadingScreen {...typed} document={document} onMore={() => setMenuOpen(true)} />}
        {menu}
      </>
    );
  }

  const renderBlock = (block: ReadingBlock, index: number) => {
    const referenced = highlighted !== undefined && (block.source ?? block.text).includes(`[^${highlighted}]`);
    const attachment = imageAttachmentId(block.text);
    return (
      <div key={block.id} ref={rows.measure(block.id)} data-block-index={index} data-block-id={block.id}
        style={{ display: 'flow-root', maxWidth: presentation.maxWidth, margin: '0 auto', padding: '0 20px', borderRadius: referenced ? 4 : undefined, background: referenced ? colors.surfaceContainerHigh : undefined }}>
        <LinkPreviewScopeContext.Provider value={owners[index] ?? []}>
          <BlockDecorationFrame text={block.source ?? block.text}>{(color) => {
            if (attachment !== undefined) return <ImageFigure attachmentId={attachment} caption={imageCaption(block.text) || undefined} />;
            if (block.prepared !== undefined) {
              return (
                <>
                  <PreparedReadingParagraph paragraph={block.prepared} search={finding ? search : ''} caseSensitive={caseSensitive} textColor={color} onAnnotationPress={pressAnnotation} />
                  <BlockLinkPreviews source="" />
                </>
              );
            }
            return <SafeMarkdown reading search={finding ? search : ''} caseSensitive={caseSensitive} textColor={color} annotations={annotations} onAnnotationPress={pressAnnotation}>{block.text}</SafeMarkdown>;
          }}</BlockDecorationFrame>
        </LinkPreviewScopeContext.Provider>
      </div>
    );
  };

  const structured = structuredReadingView(body, title, (element) => element.scrollIntoView({ behavior: reduceMotion ? 'auto' : 'smooth', block: 'center' }));
  return (
    <BookCharactersProvider bookId={document.bookId}>
      {archiveOpen ? (
        <ManuscriptArchive current={document} versions={manuscripts.versions} busy={manuscripts.busy} onClose={() => setArchiveOpen(false)}
          onRename={manuscripts.renameCurrent} onRenameArchived={manuscripts.renameArchived}
          onRestore={(snapshot) => manuscripts.restore(document, snapshot)} />
      ) : null}
      <ReadingImagesContext.Provider value={images}>
        <div data-testid="reading-view" style={{ display: 'flex', flexDirection: 'column', flex: 1, width: '100%', minWidth: 0, height: '100%', background: colors.background }}>
          <div role="progressbar" aria-label={t('reading.progress')} aria-valuemin={0} aria-valuemax={100} aria-valuenow={Math.round(shownProgress * 100)}
            style={{ height: 4, background: `${colors.primary}33` }}>
            <div style={{ height: 4, width: `${shownProgress * 100}%`, background: colors.primary }} />
          </div>
          <DetailHeader title={desktop ? `${title} · ${place + 1}/${siblings.length}` : title}
            onBack={() => goBack(navigate, routes.library)}
            actions={(
              <>
                <IconButton icon="history" accessibilityLabel={t('editor.versions.archive')} onPress={() => setArchiveOpen(true)} />
                <IconButton icon="search-in-book" accessibilityLabel={t('reading.find')} onPress={() => (finding ? closeFind() : openFind())} />
                <CoachmarkTarget id="reading.menu"><IconButton icon="vertical-dots" accessibilityLabel={t('reading.more')} onPress={() => setMenuOpen(true)} /></CoachmarkTarget>
                <IconButton icon="moon" accessibilityLabel={t('reading.theme')} onPress={() => void reading.toggleTheme()} />
              </>
            )} />
          {finding && !desktop ? (
            <FindBar value={search} onChange={setSearch} count={matches.length} index={matchIndex} onNavigate={(step) => selectMatch(matchIndex + step)}
              caseSensitive={caseSensitive} onCaseSensitiveChange={setCaseSensitive} onClose={closeFind} />
          ) : null}
          {japanese ? (
            <div style={{ padding: '4px 20px' }}>
              <PreviewDirectionPicker reading vertical={vertical} disabled={directionSaving} onChange={(next) => void chooseDirection(next)} />
              {directionError ? <p role="alert" style={{ color: colors.error, margin: 0 }}>{t('languageSettings.error')}</p> : null}
            </div>
          ) : null}
          {showVertical ? (
            <div style={{ flex: 1, minHeight: 0, padding: '0 20px', display: 'flex', flexDirection: 'column' }}>
              <AppText as="h1" style={{ fontSize: 20, lineHeight: '28px' }}>{title}</AppText>
              <div ref={verticalBox} style={{ flex: 1, minHeight: 0 }}>
                <VerticalPreview blocks={blocks} height={verticalHeight} fontSize={presentation.fontSize} lineHeight={presentation.lineHeight} color={colors.onSurface}
                  background={colors.background} anchor={verticalAnchor} onAnchor={setVerticalAnchor} />
              </div>
              {siblings.length > 1 ? <div style={{ paddingBottom: 16 }}><NeighbourCards previous={previous} next={next} /></div> : null}
            </div>
          ) : (
            <div style={{ flex: 1, minHeight: 0, display: 'flex' }}>
              <div style={{ flex: 1, minWidth: 0, display: 'flex', position: 'relative' }}>
              <div ref={list} className={scrolling ? 'reading-scroll is-scrolling' : 'reading-scroll'} data-testid="reading-scroll" onScroll={(event) => {
                onScroll();
                jump.onScroll(event.currentTarget);
              }}
                onWheel={markReadingInteraction} onPointerDown={() => {
                  markReadingInteraction();
                  chase.forget();
                }} onKeyDown={markReadingInteraction}
                style={{ flex: 1, overflowY: 'auto', position: 'relative', overflowAnchor: 'none' }}>
                <header style={{ maxWidth: presentation.maxWidth, margin: '0 auto 28px', padding: '32px 20px 24px', borderBottom: `1px solid ${colors.outlineVariant}` }}>
                  <button type="button" onClick={() => navigate(routes.book(document.bookId))} style={{ display: 'flex', gap: 6, alignItems: 'center', border: 'none', background: 'transparent', color: colors.onSurfaceVariant, cursor: 'pointer', padding: 0 }}>
                    <Icon name="book" size={16} color={colors.onSurfaceVariant} />{document.bookTitle}
                  </button>
                  <AppText as="h1" role="heading" style={{ fontSize: 30, lineHeight: '40px', margin: '8px 0' }}>{title}</AppText>
                  <AppText data-testid="reading-stage" className="text-xs" style={{ padding: '1px 8px', borderRadius: 9999, background: colors.surfaceContainerHigh, color: colors.onSurfaceVariant }}>
                    {stage === 0 ? t('editor.versions.base') : t('editor.versions.stage', { count: stage })}
                  </AppText>
                  <div style={{ display: 'flex', gap: 6, alignItems: 'center', marginTop: 8, color: colors.onSurfaceVariant, fontSize: 13 }}>
                    <Icon name="clock" size={15} color={colors.onSurfaceVariant} />
                    {t('library.home.lastEdited', { date: formatHomeDate(document.updatedAt, i18n.resolvedLanguage, now) })}
                  </div>
                </header>
                {structured ? <div style={{ maxWidth: presentation.maxWidth, margin: '0 auto', padding: '0 20px' }}>{structured}</div> : (
                  <div ref={rowsBox}>
                    <div aria-hidden data-stand-in="before" style={{ height: rows.before }} />
                    {blocks.slice(rows.mounted.first, rows.mounted.last + 1).map((block, n) => renderBlock(block, rows.mounted.first + n))}
                    <div aria-hidden data-stand-in="after" style={{ height: rows.after }} />
                  </div>
                )}
                <footer ref={footer} style={{ maxWidth: presentation.maxWidth, margin: '0 auto', padding: '0 20px 128px' }}>
                  {unreferenced.map((id) => <ImageFigure key={id} attachmentId={id} />)}
                  <AnnotationList annotations={annotations} highlightedId={highlighted} onReferencePress={(id) => {
                    setHighlighted(id);
                    const index = blocks.findIndex((block) => referencesAnnotation(block, id));
                    if (index >= 0) scrollToBlock(index);
                  }} />
                  {siblings.length > 1 ? <NeighbourCards previous={previous} next={next} /> : null}
                  {reading.notice ? <p aria-live="polite">{t(reading.notice)}</p> : null}
                </footer>
              </div>
              <ScrollJumpButton direction={jump.direction} visible={jump.visible} reduceMotion={reduceMotion} onPress={() => {
                const scroller = list.current;
                if (scroller) rows.scrollTo(jump.direction === 'up' ? 0 : scroller.scrollHeight);
              }} />
              </div>
              {desktop ? (
                <ReadingSidebar headings={headings} activeHeadingId={activeHeadingId ?? headings[0]?.id}
                  find={finding ? { value: search, onChange: setSearch, caseSensitive, onCaseSensitiveChange: setCaseSensitive, matches, index: matchIndex, onSelect: selectMatch } : undefined} onHeading={(heading) => {
                  markReadingInteraction();
                  scrollToBlock(heading.block);
                }}
                  documents={{ items: siblings.map((entry) => ({ id: entry.id, title: entry.title, date: formatHomeDate(entry.updatedAt, i18n.resolvedLanguage, now), current: entry.id === noteId })), position: t('reading.documentPosition', { current: place + 1, total: siblings.length }) }}
                  onDocument={(id) => navigate(routes.note(id), { replace: true })} metrics={metrics}
                  facts={{ bookTitle: document.bookTitle, onBook: () => navigate(routes.book(document.bookId)), lastModified: formatAppDateTime(document.updatedAt, i18n.resolvedLanguage), format: (value) => formatAppNumber(value, i18n.resolvedLanguage) }} />
              ) : null}
            </div>
          )}
          {menu}
        </div>
      </ReadingImagesContext.Provider>
    </BookCharactersProvider>
  );
}
