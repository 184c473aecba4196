import { type ReactNode, useCallback, useMemo, useRef, useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { CoachmarkTarget } from '@/coachmarks/CoachmarkTarget';
import { useLocalContent } from '@/content';
import { AppText } from '@/kit/AppText';
import { Button, IconButton } from '@/kit/Button';
import { ScreenState } from '@/kit/StateNotice';
import { useThemeColors } from '@/kit/useThemeColors';
import { Modal } from '@/overlay/Modal';
import type { ChapterPlan } from '@/records';
import { routes } from '@/routing/routes';
import { bookPassword } from '@/security/stores';
import { ScrollScreen } from '@/layout/Screen';
import { useSync } from '@/sync/context/SyncProvider';
import { useConnectedBook } from '@/sync/context/useConnectedBook';
import { useTheme } from '@/theme/ThemeContext';
import { BookInfoForm } from '../BookInfoForm';
import { useBookCover } from '../covers/useBookCover';
import { appLocale } from '../dates';
import { BookListHeader, typeCounts } from './BookListHeader';
import { BookMenu, type BookMenuChoice } from './BookMenu';
import { BookPickerSheet } from './BookPickerSheet';
import { chapterNumbers, manuscriptOrder, movedIds, reorderedPlan, toggledNumberingPlan } from './chapterPlan';
import { DocumentCard } from './DocumentCard';
import { loadAttachmentUris } from './documentImages';
import { ExportSheet } from './ExportSheet';
import { ImageActionsSheet, ImageLightbox } from './ReadingImage';
import { type DocumentSort, selectDocuments } from './selectDocuments';
import { useChapterDrag } from './useChapterDrag';
import { useReading } from './useReading';
import { useSheetNavigation } from './useSheetNavigation';
import { WritingTypePicker } from '../writing/WritingTypePicker';

type Sheet =
  | { kind: 'menu' }
  | { kind: 'export' }
  | { kind: 'edit' }
  | { kind: 'coverActions' }
  | { kind: 'picker'; documentId: string }
  | { kind: 'imageActions'; attachmentId: string }
  | { kind: 'lightbox'; attachmentId?: string };

/** The full image of an attachment, or of the book's cover, in the lightbox. */
function Lightbox({ attachmentId, coverAttachmentId, onClose }: { attachmentId?: string; coverAttachmentId?: string; onClose(): void }) {
  const { getRepository } = useLocalContent();
  const { providerKind, ready, downloadAttachments } = useSync();
  const cover = useBookCover(attachmentId === undefined ? coverAttachmentId : undefined);
  const image = useQuery({
    queryKey: ['document-image', providerKind ?? null, attachmentId ?? null],
    queryFn: async ({ signal }) => (await loadAttachmentUris(getRepository, [attachmentId as string], downloadAttachments, signal))[0] ?? null,
    enabled: ready && attachmentId !== undefined,
    meta: { persist: false },
  });
  const uri = attachmentId === undefined ? cover : image.data ?? undefined;
  return (
    <ImageLightbox visible uri={uri} loading={attachmentId !== undefined && image.isPending} failed={image.isError || (attachmentId !== undefined && image.data === null)}
      onRetry={() => void image.refetch()} onClose={onClose} />
  );
}

/** The book information form in a dialog, saved as a whole; it closes only on success. */
function EditBookDialog({ title, description, coverAttachmentId, busy, onCover, onSave, onClose }: {
  title: string;
  description: string;
  coverAttachmentId?: string;
  busy: boolean;
  onCover(): void;
  onSave(title: string, description: string): Promise<boolean>;
  onClose(): void;
}) {
  const { t } = useTranslation();
  const [values, setValues] = useState({ title, description });
  const changed = values.title !== title || values.description !== description;
  return (
    <Modal visible title={t('library.book.editInfo')} icon="pen" onClose={onClose} dismissible={!busy} hasUnsavedChanges={changed} trackInputDraft={false}>
      <div style={{ display: 'flex', flexDirection: 'column', gap: 16 }}>
        <BookInfoForm title={values.title} description={values.description} coverAttachmentId={coverAttachmentId} busy={busy} onPickCover={onCover}
          onChangeTitle={(text) => setValues((current) => ({ ...current, title: text }))}
          onChangeDescription={(text) => setValues((current) => ({ ...current, description: text }))} />
        <div style={{ display: 'flex', justifyContent: 'flex-end', gap: 12 }}>
          <Button label={t('reading.cancel')} variant="ghost" disabled={busy} dismissOverlay onPress={onClose} />
          <Button label={t('library.book.save')} loading={busy} disabled={values.title.trim() === ''}
            onPress={() => void onSave(values.title, values.description).then((saved) => saved && onClose())} />
        </div>
      </div>
    </Modal>
  );
}

/**
 * A book's screen: its documents in manuscript order or sorted, chapter reordering and numbering, type
 * filter and search, document actions with undo, the book menu and the sheets; `initialSettings` opens
 * the menu at once.
 */
export function BookDetailScreen({ bookId, initialSettings = false, connectedResources }: { bookId: string; initialSettings?: boolean; connectedResources?: ReactNode }) {
  const { t, i18n } = useTranslation();
  const colors = useThemeColors();
  const navigate = useNavigate();
  const theme = useTheme();
  const reading = useReading(false, undefined, bookId);
  const { data, query } = reading;
  const book = data?.books.find((candidate) => candidate.id === bookId);
  const connected = useConnectedBook(bookId, () => void query.refetch(), book !== undefined, query.isPending);
  const sheets = useSheetNavigation<Sheet>();
  const [menuOpen, setMenuOpen] = useState(initialSettings);
  // The writing type picker of "New writing"; a type chosen opens the new-writing route for this book.
  const [pickingType, setPickingType] = useState(false);
  const [sort, setSort] = useState<DocumentSort>('manuscript');
  const [typeFilter, setTypeFilter] = useState<string | null>(null);
  const [search, setSearch] = useState('');
  const [planOverride, setPlanOverride] = useState<ChapterPlan | null>(null);
  const planSaving = useRef(false);
  const list = useRef<HTMLDivElement>(null);
  const language = appLocale(i18n.resolvedLanguage);

  const plan = planOverride ?? book?.chapterPlan;
  const bookDocuments = useMemo(() => (data?.documents ?? []).filter((document) => document.bookId === bookId), [data, bookId]);
  const manuscript = useMemo(() => manuscriptOrder(bookDocuments, plan), [bookDocuments, plan]);
  const numbers = useMemo(() => chapterNumbers(manuscript, plan), [manuscript, plan]);
  const sorted = useMemo(() => selectDocuments(bookDocuments, bookId, search, sort, language, plan), [bookDocuments, bookId, search, sort, language, plan]);
  const listed = sort === 'type' && typeFilter !== null ? sorted.filter((document) => (document.writingType ?? 'blank') === typeFilter) : sorted;
  const loaded = data !== undefined && !query.isPlaceholderData;
  const reorderable = sort === 'manuscript' && search.trim() === '' && !reading.busy && loaded && listed.length > 1;

  const savePlan = useCallback(async (next: ChapterPlan) => {
    if (planSaving.current) return;
    planSaving.current = true;
    setPlanOverride(next);
    try {
      await reading.saveChapterPlan(bookId, next);
    } finally {
      planSaving.current = false;
      setPlanOverride(null);
    }
  }, [reading, bookId]);
  const moveChapter = (from: number, to: number) => {
    if (!reorderable || to < 0 || to >= listed.length) return;
    void savePlan(reorderedPlan(plan, movedIds(listed.map((document) => document.id), from, to)));
  };
  const drag = useChapterDrag(reorderable, listed.length, moveChapter, () => list.current?.closest<HTMLElement>('.screen-scroll') ?? null);
  const lockedBookIds = useMemo(() => new Set((data?.books ?? []).filter((entry) => entry.locked && !bookPassword.isUnlocked(entry.id)).map((entry) => entry.id)), [data]);

  const chooseFromMenu = (choice: BookMenuChoice) => {
    setMenuOpen(false);
    if (choice === 'privacy') navigate(routes.bookPrivacy(bookId));
    else if (choice === 'cover') void reading.cover(bookId);
    else if (choice === 'coverReset') void reading.cover(bookId, true);
    else if (choice === 'coverLarge') sheets.open({ kind: 'lightbox' });
    else sheets.open({ kind: choice });
  };

  if (!data && (query.isPending || connected.loading)) return <ScreenState kind="loading" loadingPresentation="delayed" title={t('reading.loading')} />;
  if (!data) return <ScreenState kind="error" title={t('reading.error')} actionLabel={t('reading.retry')} onAction={() => void query.refetch()} />;
  if (!book) {
    if (connected.loading) return <ScreenState kind="loading" loadingPresentation="delayed" title={t('reading.loading')} />;
    return <ScreenState kind="empty" title={t('reading.missing')} actionLabel={t('reading.openLibrary')} onAction={() => navigate(routes.library)} />;
  }
  const dark = theme.colorScheme === 'dark';
  const sheet = sheets.sheet;
  const emptyText = connected.loading ? 'reading.loadingBookContent' : search.trim() !== '' ? 'reading.noResults' : 'reading.empty';
  return (
    <ScrollScreen testId="book-screen" contentStyle={{ padding: 24, gap: 20, boxSizing: 'border-box' }}>
      <header style={{ display: 'flex', alignItems: 'center', gap: 8 }}>
        <IconButton icon="arrow-left" accessibilityLabel={t('common.actions.back')} onPress={() => navigate(routes.library)} />
        <AppText className="text-lg" style={{ flex: 1, fontWeight: 600, color: colors.onSurface, overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' }}>
          {book.title}
        </AppText>
        {connected.loading ? <AppText className="text-xs" role="status" style={{ color: colors.onSurfaceVariant }}>{t('reading.loadingBookContent')}</AppText> : null}
        {connected.failed ? <AppText className="text-xs" role="alert" style={{ color: colors.error }}>{t('reading.bookContentSyncFailed')}</AppText> : null}
        <CoachmarkTarget id="book.settings">
          <IconButton icon="vertical-dots" accessibilityLabel={t('reading.bookMenu')} onPress={() => setMenuOpen(true)} />
        </CoachmarkTarget>
        <IconButton icon={dark ? 'sun' : 'moon'} accessibilityLabel={t(dark ? 'navigation.accessibility.lightMode' : 'navigation.accessibility.darkMode')}
          onPress={() => void reading.toggleTheme()} />
      </header>
      <BookListHeader book={book} description={data.descriptions[bookId] ?? ''} listedCount={listed.length} sort={sort}
        onSort={(next) => {
          setSort(next);
          setTypeFilter(null);
        }}
        types={typeCounts(bookDocuments)} typeFilter={typeFilter} onTypeFilter={setTypeFilter} search={search} onSearch={setSearch}
        onCover={() => sheets.open({ kind: 'coverActions' })} />
      <div style={{ display: 'flex', alignItems: 'center', gap: 12 }}>
        {reorderable ? <AppText className="text-xs" style={{ flex: 1, color: colors.onSurfaceVariant }}>{t('reading.chapters.hint')}</AppText> : <div style={{ flex: 1 }} />}
        <CoachmarkTarget id="book.write">
          <Button label={t('library.book.newDocument')} prefixIcon="plus" onPress={() => setPickingType(true)} />
        </CoachmarkTarget>
      </div>
      <div ref={list} role="list" data-testid="document-list" style={{ display: 'flex', flexDirection: 'column', gap: 12 }}>
        {listed.map((document, index) => {
          const state = drag.state;
          const dragging = state?.index === index;
          const line = state && state.target !== state.index && state.target === index ? (state.target > state.index ? 'below' : 'above') : null;
          const numberingOffered = document.writingType === undefined && !reading.busy && loaded;
          return (
            <div key={document.id} role="listitem" ref={(element) => drag.measure(index, element)}
              style={{ position: 'relative', zIndex: dragging ? 2 : undefined, transform: dragging ? `translateY(${state.offset}px)` : undefined,
                boxShadow: dragging ? '0 12px 32px rgba(0,0,0,0.2)' : undefined, borderRadius: 16 }}>
              {line === 'above' ? <div data-testid="drop-line" style={{ position: 'absolute', left: 0, right: 0, top: -8, height: 3, background: colors.primary }} /> : null}
              <DocumentCard document={document} first={index === 0} chapterNumber={numbers.get(document.id)}
                numbered={!(plan?.unnumbered ?? []).includes(document.id)}
                onPointerDown={reorderable ? (event) => drag.press(index, event) : undefined} tapAllowed={drag.tapAllowed}
                onOpen={() => navigate(routes.note(document.id))}
                onEdit={() => navigate(routes.editNote(document.id))}
                onMove={() => sheets.open({ kind: 'picker', documentId: document.id })}
                onDelete={() => void reading.trashDocument(document.id)}
                onToggleNumbering={numberingOffered ? () => void savePlan(toggledNumberingPlan(plan, manuscript.map((entry) => entry.id), document.id)) : undefined}
                onChapterUp={reorderable && index > 0 ? () => moveChapter(index, index - 1) : undefined}
                onChapterDown={reorderable && index < listed.length - 1 ? () => moveChapter(index, index + 1) : undefined}
                onImage={(attachmentId) => sheets.open({ kind: 'imageActions', attachmentId })} />
              {line === 'below' ? <div data-testid="drop-line" style={{ position: 'absolute', left: 0, right: 0, bottom: -8, height: 3, background: colors.primary }} /> : null}
            </div>
          );
        })}
      </div>
      <footer style={{ display: 'flex', flexDirection: 'column', gap: 12 }}>
        {listed.length === 0 ? <AppText as="p" style={{ color: colors.onSurfaceVariant, textAlign: 'center' }}>{t(emptyText)}</AppText> : null}
        {connectedResources}
        {reading.notice ? (
          <div role="status" data-testid="reading-notice" style={{ display: 'flex', alignItems: 'center', gap: 12, padding: '8px 16px', borderRadius: 12, background: colors.inverseSurface }}>
            <AppText style={{ flex: 1, color: colors.inverseOnSurface }}>{t(reading.notice)}</AppText>
            {reading.canUndo ? <Button label={t('reading.undo')} variant="ghost" size="sm" onPress={() => void reading.undoDelete()} style={{ color: colors.inversePrimary }} /> : null}
          </div>
        ) : null}
      </footer>
      <WritingTypePicker visible={pickingType} bookTitle={book.title} onClose={() => setPickingType(false)}
        onSelect={(type) => navigate(`${routes.write}?bookId=${encodeURIComponent(bookId)}&editorType=${encodeURIComponent(type)}`)} />
      <BookMenu visible={menuOpen} title={book.title} hasCover={book.coverAttachmentId !== undefined} busy={reading.busy} onChoose={chooseFromMenu}
        onDelete={() => void reading.removeConfirmed('book', bookId).then((done) => done && navigate(routes.library))}
        onClose={() => setMenuOpen(false)} />
      <ExportSheet visible={sheet?.kind === 'export'} busy={reading.busy} onClose={sheets.close}
        onExport={(format) => void reading.export(format, manuscript.map((document) => document.id), book.title).then(sheets.close)} />
      {sheet?.kind === 'edit' ? (
        <EditBookDialog title={book.title} description={data.descriptions[bookId] ?? ''} coverAttachmentId={book.coverAttachmentId} busy={reading.busy}
          onCover={() => void reading.cover(bookId)} onSave={(title, description) => reading.saveBook(bookId, title, description)} onClose={sheets.close} />
      ) : null}
      <ImageActionsSheet visible={sheet?.kind === 'coverActions'} onClose={sheets.close} actions={[
        { label: t('library.book.changeCover'), icon: 'gallery-add', onPress: () => { sheets.close(); void reading.cover(bookId); } },
        ...(book.coverAttachmentId !== undefined ? [
          { label: t('reading.coverLarge'), icon: 'search-plus', onPress: () => sheets.open({ kind: 'lightbox' }) },
          { label: t('reading.coverReset'), icon: 'refresh', onPress: () => { sheets.close(); void reading.cover(bookId, true); } },
        ] : []),
      ]} />
      <ImageActionsSheet visible={sheet?.kind === 'imageActions'} onClose={sheets.close} actions={sheet?.kind === 'imageActions' ? [
        { label: t('reading.coverLarge'), icon: 'search-plus', onPress: () => sheets.open({ kind: 'lightbox', attachmentId: sheet.attachmentId }) },
      ] : []} />
      {sheet?.kind === 'lightbox' ? <Lightbox attachmentId={sheet.attachmentId} coverAttachmentId={book.coverAttachmentId} onClose={sheets.close} /> : null}
      <BookPickerSheet visible={sheet?.kind === 'picker'} books={data.books} lockedBookIds={lockedBookIds} currentBookId={bookId} busy={reading.busy}
        onClose={sheets.close}
        onChoose={(target) => {
          if (sheet?.kind !== 'picker') return;
          void reading.move(sheet.documentId, target).then((moved) => moved && sheets.close());
        }} />
    </ScrollScreen>
  );
}
